/*
 * Tests record_outcome, which folds one FileOutcome into a DeployReport's counters, linked list
 * and plan and into the shared cache, and merge_reports, which combines two reports. The helper
 * actions turns a report's plan into short strings, so tests compare plans as plain lists.
 */
#include "cli/deploy/outcome.hpp"

#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "utils/hash.hpp"

namespace fennowick::cli::deploy {
namespace {

namespace report = engine::deploy_report;

// Each plan line as "{action} {file name}", the action named by its type.
std::vector<std::string> actions(const DeployReport& r) {
  // A visitor names each PlanAction alternative. Skipped also carries its winner, so a wrong
  // winner shows in the comparison.
  struct Name {
    std::string operator()(const report::PlanAction::Create&) const { return "create"; }
    std::string operator()(const report::PlanAction::Update&) const { return "update"; }
    std::string operator()(const report::PlanAction::Skipped& skipped) const {
      return "skipped for " + skipped.winner;
    }
    std::string operator()(const report::PlanAction::Symlink&) const { return "symlink"; }
  };
  std::vector<std::string> out;
  // Only the file name is kept, so paths under the temp dir compare as short fixed strings.
  for (const auto& entry : r.plan)
    out.push_back(std::visit(Name{}, entry.action.value) + " " + entry.path.filename().string());
  return out;
}

TEST(RecordOutcome, CountersCacheAndPlanByVariant) {
  test::TempDir dir;
  const auto same = dir.write("same.md", "text");
  const auto other = dir.write("other.md", "old");
  SharedCache cache;
  DeployReport r;
  // Every call uses the same provider, kind and item, so the cache keeps at most one entry at that
  // key.
  const auto record = [&](FileOutcome outcome, bool dry_run) {
    record_outcome("alpha", "command", "review", std::move(outcome), cache, dry_run, r);
  };
  record({FileOutcome::Written{{"h", "t"}}}, false);
  record({FileOutcome::Unchanged{}}, false);
  record({FileOutcome::UserEdited{"e"}}, false);
  record({FileOutcome::MergeSkipped{"m", "why"}}, false);
  record({FileOutcome::Symlinked{"l"}}, false);
  record({FileOutcome::Symlinked{"dl"}}, true);
  record({FileOutcome::Planned{dir.path() / "missing.md", "x"}}, true);
  record({FileOutcome::Planned{other, "new"}}, true);
  record({FileOutcome::Planned{same, "text"}}, true);
  // Nine outcomes count three as written and three as skipped. Both symlinks join linked whether
  // dry or not, but only dry-run outcomes add plan lines: symlink, create for a missing file,
  // update for differing text, and nothing for Planned text equal to the file's.
  EXPECT_EQ(r.written, 3U);
  EXPECT_EQ(r.skipped, 3U);
  EXPECT_EQ(r.linked, (std::vector<std::filesystem::path>{"l", "dl"}));
  EXPECT_EQ(actions(r),
            (std::vector<std::string>{"symlink dl", "create missing.md", "update other.md"}));
  // The single Written outcome's pair {"h", "t"} is what the cache holds.
  const auto* entry = core::config::cache::get_entry(cache.cache, "alpha", "command", "review");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(*entry, (core::config::cache::CacheEntry{"h", "t"}));
}

// Counters add (1 + 2 written, 0 + 5 skipped), and linked and plan concatenate left before right.
// Merging with a default report yields right's values.
TEST(MergeReports, AddsCountsAndAppendsInOrder) {
  DeployReport left;
  left.written = 1;
  left.linked = {"a"};
  left.plan = {{"a", {report::PlanAction::Symlink{}}}};
  DeployReport right;
  right.written = 2;
  right.skipped = 5;
  right.linked = {"b"};
  right.plan = {{"b", {report::PlanAction::Create{}}}};
  const DeployReport merged = merge_reports(left, right);
  EXPECT_EQ(merged.written, 3U);
  EXPECT_EQ(merged.skipped, 5U);
  EXPECT_EQ(merged.linked, (std::vector<std::filesystem::path>{"a", "b"}));
  EXPECT_EQ(actions(merged), (std::vector<std::string>{"symlink a", "create b"}));
  const DeployReport with_empty = merge_reports({}, right);
  EXPECT_EQ(with_empty.skipped, 5U);
  EXPECT_EQ(with_empty.linked, right.linked);
}

}  // namespace
}  // namespace fennowick::cli::deploy
