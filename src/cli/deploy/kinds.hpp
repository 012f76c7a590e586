// What differs between the five feature kinds in a deploy: which kind it is,
// how its sources are loaded, which job deploys it, how an item is named, how its own text is
// written and read back, its template context, and whether (and how) link
// mode links it instead of rendering it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/deploy/context.hpp"
#include "cli/deploy/jobs.hpp"
#include "cli/deploy/links.hpp"
#include "cli/deploy/outcome.hpp"
#include "core/features/command.hpp"
#include "core/features/feature_kind.hpp"
#include "core/features/ignore.hpp"
#include "core/features/instruction.hpp"
#include "core/features/mcp.hpp"
#include "core/features/skill.hpp"
#include "core/features/traits.hpp"
#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::deploy::kinds {

using Json = nlohmann::ordered_json;
namespace features = core::features;
using features::FeatureKind;

/// Slash commands: named, rendered from their Markdown form.
struct Command {
  using Item = features::command::SlashCommand;
  static constexpr FeatureKind KIND = FeatureKind::command;
  /// The job that deploys the kind's units.
  static constexpr auto job = deploy_command_job;
  /// Whether the own text is Markdown with front matter, read back as such.
  static constexpr bool MARKDOWN = true;
  /// Whether link mode links the target to the source instead of rendering it.
  static constexpr bool LINKS = false;
  /// Every command under `commands`; throws the loader's error.
  static std::vector<Item> load(const DeployContext& ctx) {
    return features::command::load_commands(
        utils::path::require_dir(ctx.application_dir / utils::path::COMMANDS_DIR_NAME));
  }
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

/// Skills: named, rendered from their `SKILL.md` form, linked in link mode.
struct Skill {
  using Item = features::skill::Skill;
  static constexpr FeatureKind KIND = FeatureKind::skill;
  /// The job that deploys the kind's units.
  static constexpr auto job = deploy_skill_job;
  /// Whether the own text is Markdown with front matter, read back as such.
  static constexpr bool MARKDOWN = true;
  /// Whether link mode links the target to the source instead of rendering it.
  static constexpr bool LINKS = true;
  /// Every skill under `skills`; throws the loader's error.
  static std::vector<Item> load(const DeployContext& ctx) {
    return features::skill::load_skills(
        utils::path::require_dir(ctx.application_dir / utils::path::SKILLS_DIR_NAME));
  }
  /// Link mode: the target links to `SKILL.md`, the skill's other files are linked beside it.
  static void link(const DeployItem<Item>& unit, const DeployContext& ctx, DeployReport& report) {
    link_skill(unit, ctx, report);
  }
  /// The file link mode links the target to, named without a look at the disk: a unit looks
  /// for an old link only where the target is a link. Throws as `skill_source_file`.
  static std::filesystem::path link_source(const Item& item, const DeployContext& ctx) {
    return skill_source_file(item, ctx);
  }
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
  static constexpr FeatureKind KIND = FeatureKind::mcp;
  /// The job that deploys the kind's units.
  static constexpr auto job = deploy_mcp_job;
  /// Whether the own text is Markdown with front matter, read back as such.
  static constexpr bool MARKDOWN = false;
  /// Whether link mode links the target to the source instead of rendering it.
  static constexpr bool LINKS = false;
  /// One item, the document of `mcp.jsonc`; throws "failed to read MCP config file" over the
  /// file-system error, or the parser's error.
  static std::vector<Item> load(const DeployContext& ctx) {
    const std::string text = with_context("failed to read MCP config file", [&] {
      return utils::fs::read_to_string(ctx.application_dir / utils::path::MCP_FILE_NAME);
    });
    std::vector<Item> items;
    items.push_back(features::mcp::parse_mcp_feature(text));
    return items;
  }
  static std::optional<std::string_view> name(const Item&) { return std::nullopt; }
  static std::optional<Json> name_context(const Item&) { return std::nullopt; }
  static std::string own_text(const Item& item) { return features::mcp::to_pretty_json(item); }
  static Item read_back(std::string_view text) { return features::mcp::parse_mcp_feature(text); }
  static Json context(const Item& item) { return features::mcp::template_context(item); }
};

/// The instruction text, rendered as it is.
struct Instruction {
  using Item = std::string;
  static constexpr FeatureKind KIND = FeatureKind::instruction;
  /// The job that deploys the kind's units.
  static constexpr auto job = deploy_instruction_job;
  /// Whether the own text is Markdown with front matter, read back as such.
  static constexpr bool MARKDOWN = false;
  /// Whether link mode links the target to the source instead of rendering it.
  static constexpr bool LINKS = false;
  /// The instruction text; throws the loader's error.
  static std::vector<Item> load(const DeployContext& ctx) {
    return features::instruction::load_instruction(ctx.application_dir);
  }
  static std::optional<std::string_view> name(const Item&) { return std::nullopt; }
  static std::optional<Json> name_context(const Item&) { return std::nullopt; }
  static std::string own_text(const Item& item) { return item; }
  static Item read_back(std::string_view text) { return std::string(text); }
  static Json context(const Item& item) { return features::instruction::template_context(item); }
};

/// The ignore patterns, rendered one per line, linked in link mode.
struct AgentIgnore {
  using Item = features::ignore::Patterns;
  static constexpr FeatureKind KIND = FeatureKind::agent_ignore;
  /// The job that deploys the kind's units.
  static constexpr auto job = deploy_agent_ignore_job;
  /// Whether the own text is Markdown with front matter, read back as such.
  static constexpr bool MARKDOWN = false;
  /// Whether link mode links the target to the source instead of rendering it.
  static constexpr bool LINKS = true;
  /// The patterns of `.agentignore`; throws the loader's error.
  static std::vector<Item> load(const DeployContext& ctx) {
    return features::ignore::load_ignore_patterns(ctx.application_dir);
  }
  /// Link mode: the target links to `.agentignore`.
  static void link(const DeployItem<Item>& unit, const DeployContext& ctx, DeployReport& report) {
    link_agent_ignore(unit, ctx, report);
  }
  /// The file link mode links the target to. Never fails.
  static std::filesystem::path link_source(const Item&, const DeployContext& ctx) {
    return ignore_link_source(ctx);
  }
  static std::optional<std::string_view> name(const Item&) { return std::nullopt; }
  static std::optional<Json> name_context(const Item&) { return std::nullopt; }
  static std::string own_text(const Item& item) { return features::ignore::join_patterns(item); }
  static Item read_back(std::string_view text) { return features::ignore::split_patterns(text); }
  static Json context(const Item& item) { return features::ignore::template_context(item); }
};

}  // namespace fennowick::cli::deploy::kinds
