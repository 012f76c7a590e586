// The five deploy jobs: each deploys every work unit of its kind (one
// provider, one source item) on the shared worker pool and returns the
// merged report in work-list order. They are written once over the kinds of
// `kinds.hpp` and compiled together in job.cpp.
#pragma once

#include <string>
#include <vector>

#include "cli/deploy/context.hpp"
#include "cli/deploy/outcome.hpp"
#include "core/features/command.hpp"
#include "core/features/ignore.hpp"
#include "core/features/mcp.hpp"
#include "core/features/skill.hpp"

namespace fennowick::cli::deploy {

/// Deploys the command units; throws the first failing unit's error.
DeployReport deploy_command_job(
    const std::vector<DeployItem<core::features::command::SlashCommand>>& items,
    const DeployContext& ctx);

/// Deploys the skill units (as links in link mode); throws the first failing unit's error.
DeployReport deploy_skill_job(const std::vector<DeployItem<core::features::skill::Skill>>& items,
                              const DeployContext& ctx);

/// Deploys the MCP document units; throws the first failing unit's error.
DeployReport deploy_mcp_job(const std::vector<DeployItem<core::features::mcp::McpFeature>>& items,
                            const DeployContext& ctx);

/// Deploys the instruction units; throws the first failing unit's error.
DeployReport deploy_instruction_job(const std::vector<DeployItem<std::string>>& items,
                                    const DeployContext& ctx);

/// Deploys the ignore-file units (as links in link mode); throws the first failing unit's error.
DeployReport deploy_agent_ignore_job(
    const std::vector<DeployItem<core::features::ignore::Patterns>>& items,
    const DeployContext& ctx);

/// The provider template rendered for `unit` of the kind `Kind` (one of `kinds.hpp`) as its job
/// renders it, before the target is looked at: what a deploy writes to a new target or merges
/// into an existing one. Throws as the job's rendering does.
template <class Kind>
std::string render_unit(const DeployItem<typename Kind::Item>& unit, const DeployContext& ctx);

}  // namespace fennowick::cli::deploy
