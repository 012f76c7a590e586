/*
 * Tests the rule that decides whether a deploy may overwrite a target file and the warnings it
 * logs when it may not. state_of compares two hashes. judge_deploy_target weighs the cached
 * record, the hash of the new rendering, and either the file on disk or bytes a merge already
 * read. The judge helper turns each outcome into a short verdict with the warnings logged under
 * TARGET, so a table of targets can be checked field by field.
 */
#include "engine/edited_file.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/captured_log.hpp"
#include "support/temp_dir.hpp"
#include "utils/hash.hpp"

namespace fennowick::engine::edited_file {
namespace {

using deploy_report::CacheEntry;
using deploy_report::FileOutcome;
using utils::hash::sha256_hex;

constexpr const char* TARGET = "fennowick::templates::renderer";

// What the rule made of a target: "write", "unchanged" or "edited", and the warnings.
struct Judged {
  std::string verdict;
  std::vector<std::string> warnings;
};

// An empty outcome leaves the verdict at "write". Unchanged and UserEdited get their own verdicts,
// and the edited verdict carries the file name, as in "edited changed.md".
Judged judge(const DeployTarget& target) {
  Judged judged{"write", {}};
  // judged.warnings receives whatever is logged while the lambda runs, so a case that writes must
  // log nothing.
  judged.warnings = test::warnings_of([&] {
    const std::optional<FileOutcome> outcome = judge_deploy_target(target, TARGET);
    if (!outcome) return;
    if (std::holds_alternative<FileOutcome::Unchanged>(outcome->value)) {
      judged.verdict = "unchanged";
    } else if (const auto* edited = std::get_if<FileOutcome::UserEdited>(&outcome->value)) {
      judged.verdict = "edited " + edited->path.filename().string();
    } else {
      judged.verdict = "another outcome";
    }
  });
  return judged;
}

TEST(EditedFile, StateComparesTheHashes) {
  EXPECT_EQ(state_of(sha256_hex("a"), sha256_hex("a")), State::unchanged);
  EXPECT_EQ(state_of(sha256_hex("a"), sha256_hex("b")), State::edited);
}

TEST(EditedFile, DeployTargetsByRecordRenderingAndContent) {
  test::TempDir dir;
  const auto kept = dir.write("kept.md", "recorded");
  const auto changed = dir.write("changed.md", "the user's text");
  const auto missing = dir.path() / "missing.md";
  const std::string recorded = sha256_hex("recorded");
  const std::string rendered_anew = sha256_hex("new");
  // The record's hash is that of "recorded", which is exactly the content of kept.md.
  const std::optional<CacheEntry> record = CacheEntry{recorded, "t"};
  const std::optional<CacheEntry> none;
  const std::string merge_read = "recorded";
  const std::string other_read = "other";
  // The expected warning names the full path of the edited file, not just its file name.
  const std::string warning = "Target file " + changed.string() + " was manually edited; skipping";
  struct Case {
    const char* name;
    DeployTarget target;
    Judged expected;
  };
  // Each target lists the path, the optional record, the new rendering's hash, an optional pointer
  // to bytes already read and a merge flag. The file's content only matters when the record and
  // the rendering agree. With no record, a different rendering or a missing file, the target is
  // written. With the merge flag set and nothing read, other content is written over too.
  const std::vector<Case> cases = {
      {"no record", {changed, none, recorded}, {"write", {}}},
      {"a new rendering", {changed, record, rendered_anew}, {"write", {}}},
      {"a missing file", {missing, record, recorded}, {"write", {}}},
      {"the recorded content", {kept, record, recorded}, {"unchanged", {}}},
      {"other content", {changed, record, recorded}, {"edited changed.md", {warning}}},
      {"a merge over other content", {changed, record, recorded, nullptr, true}, {"write", {}}},
      // The bytes a merge read stand for the file: it is not read again.
      {"read bytes as recorded", {missing, record, recorded, &merge_read, true}, {"unchanged", {}}},
      {"read bytes changed",
       {changed, record, recorded, &other_read, false},
       {"edited changed.md", {warning}}},
  };
  // Each mismatch is tagged with the case name, so a failing row can be told apart from the
  // others.
  for (const Case& one : cases) {
    const Judged judged = judge(one.target);
    EXPECT_EQ(judged.verdict, one.expected.verdict) << one.name;
    EXPECT_EQ(judged.warnings, one.expected.warnings) << one.name;
  }
}

TEST(EditedFile, WarningsOfDeployAndUndeploy) {
  const auto warnings = test::warnings_of([] {
    warn_deploy_kept(TARGET, "a.md");
    warn_undeploy_kept("fennowick::cli::undeploy", "b.md");
  });
  EXPECT_EQ(warnings, (std::vector<std::string>{"Target file a.md was manually edited; skipping",
                                                "skipping user-edited file: b.md"}));
}

}  // namespace
}  // namespace fennowick::engine::edited_file
