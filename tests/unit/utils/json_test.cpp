/*
 * Checks deep_merge, which folds an overlay JSON into a base, and merge_optional, which merges two
 * values that may be absent.
 */
#include "utils/json.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fennowick::utils::json {
namespace {

struct MergeCase {
  const char* base;
  const char* overlay;
  const char* expected;
};

// gtest prints a failing parameter through this, showing both inputs.
void PrintTo(const MergeCase& c, std::ostream* os) {
  *os << c.base << " + " << c.overlay;
}

class DeepMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(DeepMerge, KeepsBaseOrderAndAppendsNewKeys) {
  const auto& c = GetParam();
  // dump() compares key order too, which == on ordered_json would not show.
  EXPECT_EQ(deep_merge(Json::parse(c.base), Json::parse(c.overlay)).dump(),
            Json::parse(c.expected).dump());
}

// An overlay that is only borrowed gives the same result and stays as it was.
TEST_P(DeepMerge, BorrowedOverlayIsCopiedFrom) {
  const auto& c = GetParam();
  const Json overlay = Json::parse(c.overlay);
  EXPECT_EQ(deep_merge(Json::parse(c.base), overlay).dump(), Json::parse(c.expected).dump());
  EXPECT_EQ(overlay.dump(), Json::parse(c.overlay).dump());
}

// Objects merge key by key: a key already in base keeps its place with the overlay's value, new
// keys follow in overlay order, keys match only with the same case, and anything that is not an
// object on either side, null and arrays included, replaces the base value whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeepMerge,
    ::testing::Values(
        MergeCase{R"({"dir":{"workspace":"w"},"env":{}})",
                  R"({"dir":{"application":"a"},"skill":{"name":"x"}})",
                  R"({"dir":{"workspace":"w","application":"a"},"env":{},"skill":{"name":"x"}})"},
        MergeCase{R"({"a":1,"b":2})", R"({"b":3,"c":4})", R"({"a":1,"b":3,"c":4})"},
        MergeCase{R"({"a":1,"b":2})", R"({"c":4,"a":5})", R"({"a":5,"b":2,"c":4})"},
        MergeCase{R"({"a":{"x":1}})", R"({"a":null})", R"({"a":null})"},
        MergeCase{R"({"a":{"x":1}})", R"({"a":[1]})", R"({"a":[1]})"},
        MergeCase{R"({"list":[1,2]})", R"({"list":[3]})", R"({"list":[3]})"},
        MergeCase{R"({"a":1})", "5", "5"}, MergeCase{"[1]", R"({"a":1})", R"({"a":1})"},
        MergeCase{R"({"A":1})", R"({"a":2})", R"({"A":1,"a":2})"}));

// Either side alone comes back as it is; neither gives an empty object.
TEST(MergeOptional, TableOfPresence) {
  const Json a = Json::parse(R"({"a":1})");
  const Json b = Json::parse(R"({"b":2})");
  EXPECT_EQ(merge_optional(a, b).dump(), R"({"a":1,"b":2})");
  EXPECT_EQ(merge_optional(a, std::nullopt), a);
  EXPECT_EQ(merge_optional(std::nullopt, b), b);
  EXPECT_EQ(merge_optional(std::nullopt, std::nullopt), Json::object());
}

}  // namespace
}  // namespace fennowick::utils::json
