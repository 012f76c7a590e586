// The middle of a deploy: for each feature kind in deploy order, load the
// sources, render every provider's target path per item, let one provider
// win each shared path, and run the kind's job on the work units.
#pragma once

#include "cli/deploy/context.hpp"
#include "cli/deploy/link_privilege.hpp"
#include "cli/deploy/outcome.hpp"
#include "platform/platform.hpp"

namespace fennowick::cli::deploy {

/// The merged report of every enabled kind's job, in deploy order. Throws "unable to load
/// {kind} feature" over a loader's error, "Target config not found for provider {p}", the
/// target path's rendering error, or a job's error. A run that will make links asks
/// `link_probe` first and, without the privilege, throws before any job runs
/// (`require_link_privilege`).
DeployReport deploy_features(const DeployContext& ctx,
                             const LinkProbe& link_probe = platform::link_privilege);

}  // namespace fennowick::cli::deploy
