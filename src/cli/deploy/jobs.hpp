// The five deploy jobs: each deploys every work unit of its kind (one
// provider, one source item) on the shared worker pool and returns the
// merged report in work-list order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/deploy/context.hpp"
#include "cli/deploy/outcome.hpp"
#include "core/features/command.hpp"
#include "core/features/ignore.hpp"
#include "core/features/mcp.hpp"
#include "core/features/skill.hpp"

namespace fennowick::cli::deploy {

/// Whether the kind's items may be deployed as links at all.
enum class LinkCapable { no, yes };

/// Deploys the command units; throws the first failing unit's error.
DeployReport deploy_command_job(
    const std::vector<DeployItem<core::features::command::SlashCommand>>& items,
    const DeployContext& ctx, std::string_view kind, LinkCapable link_capable);

/// Deploys the skill units (as links in link mode); throws the first failing unit's error.
DeployReport deploy_skill_job(const std::vector<DeployItem<core::features::skill::Skill>>& items,
                              const DeployContext& ctx, std::string_view kind,
                              LinkCapable link_capable);

/// Deploys the MCP document units; throws the first failing unit's error.
DeployReport deploy_mcp_job(const std::vector<DeployItem<core::features::mcp::McpFeature>>& items,
                            const DeployContext& ctx, std::string_view kind,
                            LinkCapable link_capable);

/// Deploys the instruction units; throws the first failing unit's error.
DeployReport deploy_instruction_job(const std::vector<DeployItem<std::string>>& items,
                                    const DeployContext& ctx, std::string_view kind,
                                    LinkCapable link_capable);

/// Deploys the ignore-file units (as links in link mode); throws the first failing unit's error.
DeployReport deploy_agent_ignore_job(
    const std::vector<DeployItem<core::features::ignore::Patterns>>& items,
    const DeployContext& ctx, std::string_view kind, LinkCapable link_capable);

}  // namespace fennowick::cli::deploy
