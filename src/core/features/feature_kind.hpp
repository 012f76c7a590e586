// The five feature kinds and the names each place uses for them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace fennowick::core::features {

/// Feature kinds in their fixed order (not the deploy order).
enum class FeatureKind { command, instruction, mcp, skill, agent_ignore };

/// Every kind, in order.
inline constexpr std::array<FeatureKind, 5> ALL_FEATURE_KINDS = {
    FeatureKind::command, FeatureKind::instruction, FeatureKind::mcp, FeatureKind::skill,
    FeatureKind::agent_ignore};

/// The kinds in the order a provider's `Features` table writes their keys.
inline constexpr std::array<FeatureKind, 5> FEATURES_KEY_ORDER = {
    FeatureKind::mcp, FeatureKind::instruction, FeatureKind::command, FeatureKind::skill,
    FeatureKind::agent_ignore};

/// The kinds in the order a deploy handles them.
inline constexpr std::array<FeatureKind, 5> DEPLOY_ORDER = {
    FeatureKind::command, FeatureKind::skill, FeatureKind::mcp, FeatureKind::instruction,
    FeatureKind::agent_ignore};

/// The text form: "command", "instruction", "mcp", "skill", "agent-ignore".
std::string_view display_feature_kind(FeatureKind kind);

/// The kind whose text form is exactly `text`, absent for any other text.
std::optional<FeatureKind> feature_kind_from_text(std::string_view text);

/// The key of a provider's `Features` table: "commands", "instructions",
/// "mcp", "skills", "ignore".
std::string_view features_key(FeatureKind kind);

/// The kind whose `Features` key is exactly `key`, absent for any other text.
std::optional<FeatureKind> feature_kind_from_features_key(std::string_view key);

/// The key of the kind in a template context: "command", "instruction",
/// "mcp", "skill", "ignore".
std::string_view context_key(FeatureKind kind);

/// The command-line help text of the kind.
std::string_view feature_kind_help(FeatureKind kind);

/// The text forms of all kinds joined with ", ".
std::string feature_names_joined();

}  // namespace fennowick::core::features
