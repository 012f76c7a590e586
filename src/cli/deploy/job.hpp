// One kind's deploy job: deploys every work unit of the kind (one provider,
// one source item) on the shared worker pool and returns the merged report in
// work-list order. Written once over the kinds of `kinds.hpp`; the five jobs
// are compiled together in job.cpp.
#pragma once

#include <vector>

#include "cli/deploy/context.hpp"
#include "cli/deploy/outcome.hpp"

namespace fennowick::cli::deploy {

/// Deploys the units of `Kind` (skipped, linked or rendered); throws the leftmost failing
/// unit's error.
template <class Kind>
DeployReport deploy_job(const std::vector<DeployItem<typename Kind::Item>>& units,
                        const DeployContext& ctx);

}  // namespace fennowick::cli::deploy
