/*
 * Deploys skill units by passing them, together with the context, kind text and link capability,
 * to the job runner instantiated for skills.
 */
#include "cli/deploy/job.hpp"
#include "cli/deploy/jobs.hpp"
#include "cli/deploy/kinds.hpp"

namespace fennowick::cli::deploy {

DeployReport deploy_skill_job(const std::vector<job::Unit<kinds::Skill>>& items,
                              const DeployContext& ctx, std::string_view kind,
                              LinkCapable link_capable) {
  return job::run_job<kinds::Skill>(items, ctx, kind, link_capable);
}

}  // namespace fennowick::cli::deploy
