/*
 * Turns one item's `FileOutcome` into a `DeployReport`'s counters, plan lines and linked paths,
 * and puts a written file's entry into the shared cache. It also merges reports and turns gate
 * refusals into skipped units.
 */
#include "cli/deploy/outcome.hpp"

#include <filesystem>

#include <fmt/format.h>

#include "utils/fs.hpp"
#include "utils/gate.hpp"
#include "utils/hash.hpp"
#include "utils/logs.hpp"

namespace fennowick::cli::deploy {
namespace {

namespace report = engine::deploy_report;

// A dry run lists only the files that would change.
void plan_write(const FileOutcome::Planned& planned, DeployReport& out) {
  // A missing target is listed as created, without hashing.
  if (!utils::fs::exists(planned.path)) {
    out.plan.push_back({planned.path, {report::PlanAction::Create{}}});
    return;
  }
  // An existing target is listed as updated when its hash cannot be read or differs from the
  // planned content; an identical one adds no plan line.
  const auto on_disk = utils::hash::sha256_file(planned.path);
  if (!on_disk || *on_disk != utils::hash::sha256_hex(planned.content)) {
    out.plan.push_back({planned.path, {report::PlanAction::Update{}}});
  }
}

// One visitor per outcome; its views and references need to outlive only the `std::visit` call.
struct Recorder {
  std::string_view provider;
  std::string_view kind;
  std::string_view item_key;
  SharedCache& cache;
  bool dry_run;
  DeployReport& out;

  void operator()(FileOutcome::Written& written) const {
    ++out.written;
    // The job's threads share the cache, so each insert holds its mutex; the entry is moved out of
    // the outcome, which `record_outcome` owns.
    std::lock_guard lock(cache.mutex);
    core::config::cache::insert_entry(cache.cache, provider, kind, item_key,
                                      std::move(written.entry));
  }
  void operator()(const FileOutcome::Unchanged&) const { ++out.skipped; }
  void operator()(const FileOutcome::UserEdited& edited) const {
    utils::logs::debug(LOG_TARGET, fmt::format("user-edited skip: path={}", edited.path.string()));
    ++out.skipped;
  }
  void operator()(const FileOutcome::Planned& planned) const { plan_write(planned, out); }
  void operator()(const FileOutcome::MergeSkipped& skipped) const {
    utils::logs::debug(LOG_TARGET, fmt::format("merge skipped: path={}, reason={}",
                                               skipped.path.string(), skipped.reason));
    ++out.skipped;
  }
  // A link counts as written but gets no cache entry; only a dry run adds a plan line.
  void operator()(const FileOutcome::Symlinked& linked) const {
    ++out.written;
    out.linked.push_back(linked.path);
    if (dry_run) out.plan.push_back({linked.path, {report::PlanAction::Symlink{}}});
  }
};

}  // namespace

void record_outcome(std::string_view provider, std::string_view kind, std::string_view item_key,
                    FileOutcome outcome, SharedCache& cache, bool dry_run, DeployReport& report) {
  std::visit(Recorder{provider, kind, item_key, cache, dry_run, report}, outcome.value);
}

// `right`'s lists follow `left`'s, so merging in work-list order keeps that order.
DeployReport merge_reports(DeployReport left, DeployReport right) {
  left.written += right.written;
  left.skipped += right.skipped;
  left.plan.insert(left.plan.end(), std::make_move_iterator(right.plan.begin()),
                   std::make_move_iterator(right.plan.end()));
  left.linked.insert(left.linked.end(), std::make_move_iterator(right.linked.begin()),
                     std::make_move_iterator(right.linked.end()));
  left.refused.insert(left.refused.end(), std::make_move_iterator(right.refused.begin()),
                      std::make_move_iterator(right.refused.end()));
  return left;
}

void refused_or_rethrow(const std::exception& error, DeployReport& report) {
  const utils::gate::Refused* refused = utils::gate::refusal_in(error);
  // The bare `throw;` rethrows the exception being handled, so this must be called from inside a
  // catch handler.
  if (refused == nullptr) throw;
  utils::logs::message(utils::logs::MessageKind::error, LOG_TARGET, refused->what());
  ++report.skipped;
  report.refused.emplace_back(refused->what());
}

}  // namespace fennowick::cli::deploy
