/*
 * Maps each FeatureKind to its four names through one table, NAMES, indexed by the enum's value,
 * and finds a kind by name with a linear search over ALL_FEATURE_KINDS.
 */
#include "core/features/feature_kind.hpp"

#include "utils/text.hpp"

namespace fennowick::core::features {
namespace {

struct KindNames {
  std::string_view text;
  std::string_view features_key;
  std::string_view context_key;
  std::string_view help;
};

// Rows must stay in enum order, because `names` indexes by the enum's underlying value: row 0
// serves command and row 4 serves agent_ignore.
constexpr std::array<KindNames, 5> NAMES = {{
    {"command", "commands", "command", "Enable custom slash commands"},
    {"instruction", "instructions", "instruction", "Enable global instruction"},
    {"mcp", "mcp", "mcp", "Enable MCP configurations"},
    {"skill", "skills", "skill", "Enable skills"},
    {"agent-ignore", "ignore", "ignore", "Enable Agent Ignore Files"},
}};

const KindNames& names(FeatureKind kind) {
  return NAMES[static_cast<std::size_t>(kind)];
}

// `name` is a pointer to member that picks which column to compare, so one search serves both text
// forms and features keys; the match is exact and case-sensitive.
std::optional<FeatureKind> kind_named(std::string_view text, std::string_view KindNames::*name) {
  for (FeatureKind kind : ALL_FEATURE_KINDS) {
    if (names(kind).*name == text) return kind;
  }
  return std::nullopt;
}

}  // namespace

std::string_view display_feature_kind(FeatureKind kind) {
  return names(kind).text;
}

std::optional<FeatureKind> feature_kind_from_text(std::string_view text) {
  return kind_named(text, &KindNames::text);
}

std::string_view features_key(FeatureKind kind) {
  return names(kind).features_key;
}

std::optional<FeatureKind> feature_kind_from_features_key(std::string_view key) {
  return kind_named(key, &KindNames::features_key);
}

std::string_view context_key(FeatureKind kind) {
  return names(kind).context_key;
}

std::string_view feature_kind_help(FeatureKind kind) {
  return names(kind).help;
}

// Gives "command, instruction, mcp, skill, agent-ignore", following ALL_FEATURE_KINDS.
std::string feature_names_joined() {
  return utils::text::join(ALL_FEATURE_KINDS, ", ",
                           [](FeatureKind kind) { return names(kind).text; });
}

}  // namespace fennowick::core::features
