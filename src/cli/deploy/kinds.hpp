// What differs between the five feature kinds in a deploy: how an item is
// named, how its own text is written and read back, and its template context.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/features/command.hpp"
#include "core/features/ignore.hpp"
#include "core/features/instruction.hpp"
#include "core/features/mcp.hpp"
#include "core/features/skill.hpp"
#include "core/features/traits.hpp"

namespace fennowick::cli::deploy::kinds {

using Json = nlohmann::ordered_json;
namespace features = core::features;

/// Slash commands: named, rendered from their Markdown form.
struct Command {
  using Item = features::command::SlashCommand;
  /// Whether the own text is Markdown with front matter, read back as such.
  static constexpr bool MARKDOWN = true;
  static std::optional<std::string_view> name(const Item& item) { return item.metadata.name; }
  static std::optional<Json> name_context(const Item& item) {
    return features::traits::name_context(item, item.metadata.name);
  }
  static std::string own_text(const Item& item) {
    return features::command::command_to_markdown(item);
  }
  static Item read_back(std::string_view text) {
    return features::command::parse_command_markdown(text);
  }
  static Json context(const Item& item) { return features::command::template_context(item); }
};

/// Skills: named, rendered from their `SKILL.md` form.
struct Skill {
  using Item = features::skill::Skill;
  /// Whether the own text is Markdown with front matter, read back as such.
  static constexpr bool MARKDOWN = true;
  static std::optional<std::string_view> name(const Item& item) { return item.metadata.name; }
  static std::optional<Json> name_context(const Item& item) {
    return features::traits::name_context(item, item.metadata.name);
  }
  static std::string own_text(const Item& item) { return features::skill::skill_to_markdown(item); }
  static Item read_back(std::string_view text) {
    return features::skill::parse_skill_markdown(text);
  }
  static Json context(const Item& item) { return features::skill::template_context(item); }
};

/// The MCP document: rendered from its pretty JSON, read back as JSON5.
struct Mcp {
  using Item = features::mcp::McpFeature;
  /// Whether the own text is Markdown with front matter, read back as such.
  static constexpr bool MARKDOWN = false;
  static std::optional<std::string_view> name(const Item&) { return std::nullopt; }
  static std::optional<Json> name_context(const Item&) { return std::nullopt; }
  static std::string own_text(const Item& item) { return features::mcp::to_pretty_json(item); }
  static Item read_back(std::string_view text) { return features::mcp::parse_mcp_feature(text); }
  static Json context(const Item& item) { return features::mcp::template_context(item); }
};

/// The instruction text, rendered as it is.
struct Instruction {
  using Item = std::string;
  /// Whether the own text is Markdown with front matter, read back as such.
  static constexpr bool MARKDOWN = false;
  static std::optional<std::string_view> name(const Item&) { return std::nullopt; }
  static std::optional<Json> name_context(const Item&) { return std::nullopt; }
  static std::string own_text(const Item& item) { return item; }
  static Item read_back(std::string_view text) { return std::string(text); }
  static Json context(const Item& item) { return features::instruction::template_context(item); }
};

/// The ignore patterns, rendered one per line.
struct AgentIgnore {
  using Item = features::ignore::Patterns;
  /// Whether the own text is Markdown with front matter, read back as such.
  static constexpr bool MARKDOWN = false;
  static std::optional<std::string_view> name(const Item&) { return std::nullopt; }
  static std::optional<Json> name_context(const Item&) { return std::nullopt; }
  static std::string own_text(const Item& item) { return features::ignore::join_patterns(item); }
  static Item read_back(std::string_view text) { return features::ignore::split_patterns(text); }
  static Json context(const Item& item) { return features::ignore::template_context(item); }
};

}  // namespace fennowick::cli::deploy::kinds
