/*
 * Tests Jaro similarity and `closest_match`. Equal words score 1, while words with no common
 * letter or an empty word score 0. `closest_match` gives a candidate only above its threshold and
 * never the word itself.
 */
#include "cli/parser/suggest.hpp"

#include <gtest/gtest.h>

namespace fennowick::cli {
namespace {

TEST(CliSuggest, SimilarityOfEqualDisjointAndSwappedWords) {
  EXPECT_DOUBLE_EQ(jaro_similarity("deploy", "deploy"), 1.0);
  EXPECT_DOUBLE_EQ(jaro_similarity("abc", "xyz"), 0.0);
  EXPECT_DOUBLE_EQ(jaro_similarity("", "abc"), 0.0);
  // Three matches, one transposition: (1 + 1 + 2/3) / 3.
  EXPECT_NEAR(jaro_similarity("nwe", "new"), 8.0 / 9.0, 1e-12);
}

TEST(CliSuggest, ClosestMatchAboveTheThreshold) {
  const std::vector<std::string> commands{"init", "deploy", "undeploy", "config"};
  EXPECT_EQ(closest_match("deplyo", commands), "deploy");
  EXPECT_EQ(closest_match("confg", commands), "config");
  EXPECT_EQ(closest_match("undeplo", commands), "undeploy");
  // "zzz" shares no letter with any command, so no candidate passes the threshold.
  EXPECT_EQ(closest_match("zzz", commands), std::nullopt);
  EXPECT_EQ(closest_match("deploy", {}), std::nullopt);
  // The word itself is never suggested, a similar other one still is.
  EXPECT_EQ(closest_match("new", {"new", "rm", "ls"}), std::nullopt);
  EXPECT_EQ(closest_match("deploy", {"deploy", "undeploy"}), "undeploy");
}

}  // namespace
}  // namespace fennowick::cli
