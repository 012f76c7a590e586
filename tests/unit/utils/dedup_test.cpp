#include "utils/dedup.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/errors.hpp"
#include "templates/helpers.hpp"

namespace fennowick::utils::dedup {
namespace {

using templates::variables::Templater;

const Templater& templater() {
  static const Templater instance = [] {
    hbs::Engine engine;
    templates::helpers::register_helpers(engine);
    return Templater(templates::variables::base_context("/ws", "/ws/.fennowick", Json::object()),
                     std::move(engine));
  }();
  return instance;
}

struct SameTargetCase {
  const char* a;
  const char* b;
  bool same;
};

class SameTarget : public testing::TestWithParam<SameTargetCase> {};

TEST_P(SameTarget, ComparesComponentByComponent) {
  const auto& c = GetParam();
  EXPECT_EQ(same_target(c.a, c.b), c.same) << c.a << " vs " << c.b;
  EXPECT_EQ(same_target(c.b, c.a), c.same) << c.b << " vs " << c.a;
}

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

TEST(DedupTargets, NamesSortByteWisePrefixFirst) {
  const auto groups = dedup_targets(
      {{"\xc3\xa9t\xc3\xa9", "t"}, {"ab", "t"}, {"a", "t"}, {"Z", "t"}, {"a-b", "t"}});
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].winner, "Z");
  EXPECT_EQ(groups[0].losers, (std::vector<std::string>{"a", "a-b", "ab", "\xc3\xa9t\xc3\xa9"}));
}

TEST(DedupTargets, CaseMakesSeparateGroupsAndNoCandidatesNoGroups) {
  EXPECT_TRUE(dedup_targets({}).empty());
  const auto groups = dedup_targets({{"beta", "Out/a.md"}, {"alpha", "out/a.md"}});
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].winner, "beta");
  EXPECT_EQ(groups[1].winner, "alpha");
}

TEST(ResolveTargetPath, RendersTheTargetWithTheContext) {
  core::config::FeatureSettings settings;
  settings.target = "{{ dir.workspace }}/{{ root }}/{{ command.name }}.md";
  EXPECT_EQ(resolve_target_path(templater(), "p", settings,
                                Json::parse(R"({"root": "out", "command": {"name": "review"}})")),
            std::filesystem::path("/ws/out/review.md"));
}

TEST(ResolveTargetPath, MissingTargetAndRenderFailure) {
  const core::config::FeatureSettings none;
  EXPECT_EQ(
      test::error_chain_of([&] { resolve_target_path(templater(), "claude", none, std::nullopt); }),
      std::vector<std::string>{"Target config not found for provider claude"});
  EXPECT_EQ(missing_target_config_error("x").what(),
            std::string("Target config not found for provider x"));

  core::config::FeatureSettings broken;
  broken.target = "{{#if x}}";
  const auto chain =
      test::error_chain_of([&] { resolve_target_path(templater(), "p", broken, std::nullopt); });
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0], "unable to render target path");
}

}  // namespace
}  // namespace fennowick::utils::dedup
