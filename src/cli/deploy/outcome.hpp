// How a job turns the outcome of one item into its report: counters, the
// cache entry of a written file, debug records and dry-run plan lines.
#pragma once

#include <string_view>

#include "cli/deploy/context.hpp"
#include "engine/deploy_report.hpp"

namespace fennowick::cli::deploy {

using engine::deploy_report::DeployReport;
using engine::deploy_report::FileOutcome;

/// The log target of the deploy command's own messages.
inline constexpr const char* LOG_TARGET = "fennowick::cli::deploy";

/// Records `outcome` of the item (provider, kind text, item key) in `report`, and a written
/// file's entry in the cache (under its mutex). Throws only for a planned file whose existing
/// target cannot be hashed.
void record_outcome(std::string_view provider, std::string_view kind, std::string_view item_key,
                    FileOutcome outcome, SharedCache& cache, bool dry_run, DeployReport& report);

/// `left` with the counts of `right` added and its lists appended; never fails.
DeployReport merge_reports(DeployReport left, DeployReport right);

/// A unit the file gate refused (`error` is, or holds, its refusal) changed nothing: its error
/// is logged, it counts as skipped and is listed in `report.refused`, and the other units go
/// on. Any other error is thrown again.
void refused_or_rethrow(const std::exception& error, DeployReport& report);

}  // namespace fennowick::cli::deploy
