/*
 * Checks that blank_skipped overwrites the values of keys the predicate rejects with a 0 and
 * spaces, leaving every other byte, line break and column in place.
 */
#include "utils/json_skip.hpp"

#include <gtest/gtest.h>

namespace fennowick::utils::json_skip {
namespace {

// Reads only the top-level key "k".
bool only_k(std::size_t depth, std::string_view key) {
  return depth > 0 || key == "k";
}

// 1e400 becomes "0" plus four spaces, the same five columns; x holding [1,] is left whole, so a
// value is blanked only once it parsed to its end.
TEST(JsonSkip, BlanksSkippedValuesKeepingLinesAndColumns) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"x": 1e400, "k": 1})", R"({"x": 0    , "k": 1})"},
      {"{\"x\": [\"\\u00e9\xc3\xa9\",\n {\"a\": null}], \"k\": {\"z\": 2}}",
       "{\"x\": 0" + std::string(10, ' ') + "\n" + std::string(13, ' ') + ", \"k\": {\"z\": 2}}"},
      {R"({"k": {"x": "\ud800"}})", R"({"k": {"x": "\ud800"}})"},
      // A syntax fault stops the scan: what follows stays for the reader to report.
      {R"({"x": 1, "y": 01, "z": 2})", R"({"x": 0, "y": 01, "z": 2})"},
      {R"({"x": [1,], "k": 1})", R"({"x": [1,], "k": 1})"},
      {"{\"x\": \"\xff\"}", "{\"x\": \"\xff\"}"},
      {R"([{"x": 1}])", R"([{"x": 1}])"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(blank_skipped(c.text, only_k), c.expected) << c.text;
  }
}

// 600 nested arrays pass the nesting limit, so the text comes back untouched.
TEST(JsonSkip, NestingBeyondTheReadersLimitIsLeftAlone) {
  const std::string deep = "{\"x\": " + std::string(600, '[') + std::string(600, ']') + "}";
  EXPECT_EQ(blank_skipped(deep, only_k), deep);
}

}  // namespace
}  // namespace fennowick::utils::json_skip
