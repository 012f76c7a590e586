// What the deploy and undeploy commands print at their end: the dry-run
// plans and the summaries.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/deploy_report.hpp"

namespace fennowick::cli::ui::deploy {

using engine::deploy_report::DeployReport;
using engine::deploy_report::PlanEntry;

/// One line of the undeploy dry-run list: a deployed file and whether it
/// changed since it was deployed.
struct UndeployEntry {
  std::filesystem::path path;
  bool edited = false;
  /// Only what a deploy merged into the file would be taken out of it; the file stays.
  bool entries_only = false;
};

/// Whether the summaries go through the prompt kit.
enum class Interactive { no, yes };

/// "  [+] {path}", "  [~] {path}", "  [x] {path} (skipped: {winner} wins)" or
/// "  [@] {path} (symlink)", control characters shown visibly; never fails.
std::string plan_line(const PlanEntry& entry);

/// The dry-run plan of a deploy: the header, one line per entry and the count of distinct
/// paths. Never fails.
std::string deploy_plan_text(const DeployReport& report);

/// "{written} written, {skipped} skipped", or "Nothing deployed" when both are 0.
std::string deploy_summary_text(const DeployReport& report);

/// The dry-run plan of an undeploy, control characters of the paths shown visibly; never fails.
std::string undeploy_plan_text(const std::vector<UndeployEntry>& entries);

/// Prints `deploy_plan_text` to standard output.
void print_deploy_plan(const DeployReport& report);

/// Shows the summary as the prompt kit's outro line, or prints it as a line on standard
/// output; output errors are ignored.
void print_deploy_summary(const DeployReport& report, Interactive interactive);

/// Prints `undeploy_plan_text` to standard output.
void print_undeploy_plan(const std::vector<UndeployEntry>& entries);

/// Interactive runs only: "✓ {removed} file(s) removed" with " ({skipped} skipped)" when
/// something was kept, to standard output; output errors are ignored.
void print_undeploy_summary(std::size_t removed, std::size_t skipped, Interactive interactive);

/// "Nothing to undeploy." at a terminal, as the summary of an undeploy that found no records;
/// nothing otherwise. Never fails, as the summary does not.
void print_nothing_to_undeploy(Interactive interactive);

}  // namespace fennowick::cli::ui::deploy
