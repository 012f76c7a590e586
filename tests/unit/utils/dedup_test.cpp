/*
 * Tests target deduplication: same_target decides whether two spellings of a target name the same
 * file, and dedup_targets groups named candidates by target, picking one winner per group and
 * listing the rest as losers.
 */
#include "utils/dedup.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fennowick::utils::dedup {
namespace {

struct SameTargetCase {
  const char* a;
  const char* b;
  bool same;
};

class SameTarget : public testing::TestWithParam<SameTargetCase> {};

// Each case is checked both ways round, so same_target must give the same answer in either order.
TEST_P(SameTarget, ComparesComponentByComponent) {
  const auto& c = GetParam();
  EXPECT_EQ(same_target(c.a, c.b), c.same) << c.a << " vs " << c.b;
  EXPECT_EQ(same_target(c.b, c.a), c.same) << c.b << " vs " << c.a;
}

// Slashes and backslashes are interchangeable, and repeated separators, inner "." parts and a
// trailing separator are ignored. Letter case, a leading "./", a leading root, ".." parts and
// trailing spaces all make a difference. Components are compared whole, so "out/ab" differs from
// "outa/b".
INSTANTIATE_TEST_SUITE_P(Paths, SameTarget,
                         testing::Values(SameTargetCase{"out/a.md", "out/a.md", true},
                                         SameTargetCase{"out/a.md", "out\\a.md", true},
                                         SameTargetCase{"out/a.md", "out//a.md", true},
                                         SameTargetCase{"out/a.md", "out\\/\\a.md", true},
                                         SameTargetCase{"out/a.md", "out/./a.md", true},
                                         SameTargetCase{"out/a.md", "out/a.md/", true},
                                         SameTargetCase{"/ws/out/a.md", "//ws/./out/a.md", true},
                                         SameTargetCase{"/ws/out/a.md", "\\ws\\out\\a.md", true},
                                         SameTargetCase{"Out/a.md", "out/a.md", false},
                                         SameTargetCase{"out/A.md", "out/a.md", false},
                                         SameTargetCase{"./out/a.md", "out/a.md", false},
                                         SameTargetCase{"/out/a.md", "out/a.md", false},
                                         SameTargetCase{"out/../a.md", "a.md", false},
                                         SameTargetCase{"out/a.md", "out/a.md ", false},
                                         SameTargetCase{"out/ab", "outa/b", false}));

// Three spellings of out/a.md form one group: "alpha" wins as the smallest name and the other
// names follow in ascending order; a target with one candidate forms a group with no losers.
TEST(DedupTargets, SmallestNameWinsAndLosersAscend) {
  const auto groups = dedup_targets({{"gamma", "out/a.md"},
                                     {"beta", "out\\a.md"},
                                     {"solo", "solo/a.md"},
                                     {"alpha", "out//a.md"}});
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].target, std::filesystem::path("out/a.md"));
  EXPECT_EQ(groups[0].winner, "alpha");
  EXPECT_EQ(groups[0].losers, (std::vector<std::string>{"beta", "gamma"}));
  EXPECT_EQ(groups[1].target, std::filesystem::path("solo/a.md"));
  EXPECT_EQ(groups[1].winner, "solo");
  EXPECT_TRUE(groups[1].losers.empty());
}

// Names compare by raw bytes: upper-case "Z" (0x5A) comes before every lower-case name, "a" comes
// before "a-b" and "ab" because a prefix sorts first, and '-' comes before 'b'.
TEST(DedupTargets, NamesSortByteWisePrefixFirst) {
  const auto groups = dedup_targets(
      {{"\xc3\xa9t\xc3\xa9", "t"}, {"ab", "t"}, {"a", "t"}, {"Z", "t"}, {"a-b", "t"}});
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].winner, "Z");
  EXPECT_EQ(groups[0].losers, (std::vector<std::string>{"a", "a-b", "ab", "\xc3\xa9t\xc3\xa9"}));
}

// An empty input gives no groups; targets that differ only in case stay apart, each with its own
// winner.
TEST(DedupTargets, CaseMakesSeparateGroupsAndNoCandidatesNoGroups) {
  EXPECT_TRUE(dedup_targets({}).empty());
  const auto groups = dedup_targets({{"beta", "Out/a.md"}, {"alpha", "out/a.md"}});
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].winner, "beta");
  EXPECT_EQ(groups[1].winner, "alpha");
}

}  // namespace
}  // namespace fennowick::utils::dedup
