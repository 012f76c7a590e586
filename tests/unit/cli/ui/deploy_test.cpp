/*
 * Tests the dry-run texts for deploy and undeploy and the deploy summary. Each plan entry becomes
 * a marked line in report order. The closing count names distinct target paths, which are compared
 * as paths rather than as strings.
 */
#include "cli/ui/deploy.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace fennowick::cli::ui::deploy {
namespace {

namespace report = engine::deploy_report;

TEST(DeployPlan, LinesInReportOrderAndDistinctPathsCounted) {
  DeployReport r;
  // "out//a.md" names the same target as "out/a.md", so four entries count as three files. The
  // markers are + for create, x for skipped with the winner named, ~ for update and @ for symlink.
  r.plan = {{"out/a.md", {report::PlanAction::Create{}}},
            {"out//a.md", {report::PlanAction::Skipped{"alpha"}}},
            {"b.json", {report::PlanAction::Update{}}},
            {"s/SKILL.md", {report::PlanAction::Symlink{}}}};
  EXPECT_EQ(deploy_plan_text(r),
            "Dry run — no files will be written\n\n"
            "  [+] out/a.md\n"
            "  [x] out//a.md (skipped: alpha wins)\n"
            "  [~] b.json\n"
            "  [@] s/SKILL.md (symlink)\n"
            "\n3 files would be affected\n");
}

TEST(DeployPlan, EmptyAndSinglePlans) {
  // An empty plan still prints both blank lines and a count of 0; the count never changes its
  // wording, as "1 files" shows.
  EXPECT_EQ(deploy_plan_text({}),
            "Dry run — no files will be written\n\n\n0 files would be affected\n");
  DeployReport one;
  one.plan = {{"a", {report::PlanAction::Create{}}}};
  EXPECT_EQ(deploy_plan_text(one),
            "Dry run — no files will be written\n\n  [+] a\n\n1 files would be affected\n");
}

// Paths are one when they name the same target: "/" and "\\" both separate, a repeated
// separator, a "." part and a trailing separator change nothing, ".." is a part of its own.
TEST(DeployPlan, AffectedPathsComparedAsPaths) {
  struct Case {
    std::vector<std::string> paths;
    std::size_t affected;
  };
  // A backslash, a "." part and a trailing separator fold into one path. ".." is not resolved and
  // letter case is kept, so those pairs count as two.
  for (const Case& c :
       {Case{{"out/a.md", "out\\a.md"}, 1}, Case{{"out/a.md", "out/./a.md/"}, 1},
        Case{{"out/a.md", "x/../out/a.md"}, 2}, Case{{"out/a.md", "Out/a.md"}, 2}}) {
    DeployReport r;
    std::vector<UndeployEntry> entries;
    for (const std::string& path : c.paths) {
      r.plan.push_back({path, {report::PlanAction::Create{}}});
      entries.push_back({path, false});
    }
    const std::string count = fmt::format("\n{} files would be affected\n", c.affected);
    EXPECT_TRUE(deploy_plan_text(r).ends_with(count)) << c.paths[1];
    EXPECT_TRUE(undeploy_plan_text(entries).ends_with(count)) << c.paths[1];
  }
}

TEST(DeploySummary, CountsOrNothingDeployed) {
  struct Case {
    std::size_t written, skipped;
    const char* text;
  };
  // Only zero written with zero skipped prints "Nothing deployed"; any other pair prints both
  // counts, a zero included.
  for (const Case& c : {Case{0, 0, "Nothing deployed"}, Case{0, 3, "0 written, 3 skipped"},
                        Case{2, 0, "2 written, 0 skipped"}}) {
    DeployReport r;
    r.written = c.written;
    r.skipped = c.skipped;
    EXPECT_EQ(deploy_summary_text(r), c.text);
  }
}

TEST(UndeployPlan, EditedMarkerAndRepeatedPathsCountedOnce) {
  // An edited entry gets [x] and "(edited)" after two spaces; the repeated "a.md" is listed twice
  // but counted once.
  EXPECT_EQ(undeploy_plan_text({{"a.md", false}, {"b.md", true}, {"a.md", false}}),
            "Dry run — no files will be deleted\n\n"
            "  [-] a.md\n"
            "  [x] b.md  (edited)\n"
            "  [-] a.md\n"
            "\n2 files would be affected\n");
}

}  // namespace
}  // namespace fennowick::cli::ui::deploy
