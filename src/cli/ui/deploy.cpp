/*
 * Formats deploy and undeploy plans and summaries as text and prints them. Plan lines are marked
 * by action ([+] create, [~] update, [x] skipped, [@] symlink; [-] for removal), and plans end
 * with a count of distinct target paths. Summaries go through print_summary, which swallows errors
 * from the print and then flushes standard output, so a finished run is not reported as failed
 * because of its output. Non-interactive undeploy runs print no summary.
 */
#include "cli/ui/deploy.hpp"

#include <cstdio>
#include <set>

#include <fmt/format.h>
#include <prompt/frame.hpp>

#include "utils/dedup.hpp"
#include "utils/logs.hpp"
#include "utils/text.hpp"

namespace fennowick::cli::ui::deploy {
namespace {

namespace report = engine::deploy_report;

// Paths count as one when they name the same target.
template <class Entries>
std::size_t distinct_paths(const Entries& entries) {
  // Counts entries by utils::dedup::target_key rather than raw text, so a skipped entry and a
  // created entry for one target count as 1.
  std::set<std::string> paths;
  for (const auto& entry : entries)
    paths.insert(utils::dedup::target_key(entry.path));
  return paths.size();
}

// Visitor over the plan action variant. It holds a reference to the path text, so the text must
// outlive the visit.
struct PlanLine {
  const std::string& path;
  std::string operator()(const report::PlanAction::Create&) const {
    return fmt::format("  [+] {}", path);
  }
  std::string operator()(const report::PlanAction::Update&) const {
    return fmt::format("  [~] {}", path);
  }
  std::string operator()(const report::PlanAction::Skipped& skipped) const {
    return fmt::format("  [x] {} (skipped: {} wins)", path, skipped.winner);
  }
  std::string operator()(const report::PlanAction::Symlink&) const {
    return fmt::format("  [@] {} (symlink)", path);
  }
};

}  // namespace

std::string plan_line(const PlanEntry& entry) {
  // Paths and provider names come from the users' files: control characters shown visibly.
  return utils::text::visible(std::visit(PlanLine{entry.path.string()}, entry.action.value));
}

std::string deploy_plan_text(const DeployReport& report) {
  // The closing count uses distinct paths, not entries, so it can be smaller than the number of
  // lines above it.
  std::string text = "Dry run — no files will be written\n\n";
  for (const PlanEntry& entry : report.plan)
    text += plan_line(entry) + "\n";
  return text + fmt::format("\n{} files would be affected\n", distinct_paths(report.plan));
}

std::string deploy_summary_text(const DeployReport& report) {
  // Only when both counts are zero; otherwise e.g. "3 written, 0 skipped".
  if (report.written == 0 && report.skipped == 0) return "Nothing deployed";
  return fmt::format("{} written, {} skipped", report.written, report.skipped);
}

std::string undeploy_plan_text(const std::vector<UndeployEntry>& entries) {
  std::string text = "Dry run — no files will be deleted\n\n";
  for (const UndeployEntry& entry : entries) {
    const std::string path = utils::text::visible(entry.path.string());
    // An edited file takes precedence over entries_only, so a file with both flags is shown as
    // [x].
    if (entry.edited) {
      text += fmt::format("  [x] {}  (edited)\n", path);
    } else if (entry.entries_only) {
      text += fmt::format("  [~] {}  (merged entries only)\n", path);
    } else {
      text += fmt::format("  [-] {}\n", path);
    }
  }
  return text + fmt::format("\n{} files would be affected\n", distinct_paths(entries));
}

void print_deploy_plan(const DeployReport& report) {
  utils::logs::print_out(deploy_plan_text(report));
}

namespace {

// The summary is the last word of a run that did its work: output that cannot take it (a full
// disk, a closed stream, a closed terminal) does not turn that work into a failure.
template <class Print>
void print_summary(Print&& print) {
  // Every exception from the print is dropped, and stdout is flushed whether or not the print
  // succeeded.
  try {
    print();
  } catch (...) {
  }
  std::fflush(stdout);
}

}  // namespace

// Non-interactive runs get a plain line; interactive ones close the prompt frame with the same
// text.
void print_deploy_summary(const DeployReport& report, Interactive interactive) {
  print_summary([&] {
    if (interactive == Interactive::no) {
      utils::logs::print_out(deploy_summary_text(report) + "\n");
    } else {
      prompt::outro(deploy_summary_text(report));
    }
  });
}

void print_undeploy_plan(const std::vector<UndeployEntry>& entries) {
  utils::logs::print_out(undeploy_plan_text(entries));
}

void print_undeploy_summary(std::size_t removed, std::size_t skipped, Interactive interactive) {
  // Non-interactive runs print no summary at all; otherwise 2 removed and 1 skipped gives "✓ 2
  // file(s) removed (1 skipped)".
  if (interactive == Interactive::no) return;
  print_summary([&] {
    utils::logs::print_out(
        skipped == 0 ? fmt::format("✓ {} file(s) removed\n", removed)
                     : fmt::format("✓ {} file(s) removed ({} skipped)\n", removed, skipped));
  });
}

void print_nothing_to_undeploy(Interactive interactive) {
  // As with the summary, non-interactive runs print nothing.
  if (interactive == Interactive::no) return;
  print_summary([] { utils::logs::print_out("Nothing to undeploy.\n"); });
}

}  // namespace fennowick::cli::ui::deploy
