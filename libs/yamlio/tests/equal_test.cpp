/*
 * Checks yamlio::equal against a table of value pairs, calling it in both argument orders so that
 * every row also tests symmetry.
 */
#include "yamlio/equal.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using nlohmann::ordered_json;

// One table row: two values and whether equal must call them the same.
struct EqualCase {
  ordered_json a;
  ordered_json b;
  bool equal;
};

class Equality : public testing::TestWithParam<EqualCase> {};

TEST_P(Equality, ComparesStructureAndKind) {
  // Both dumps are printed on failure, since values of different kinds can print alike.
  EXPECT_EQ(yamlio::equal(GetParam().a, GetParam().b), GetParam().equal)
      << GetParam().a.dump() << " vs " << GetParam().b.dump();
  // Swapping the arguments must give the same answer.
  EXPECT_EQ(yamlio::equal(GetParam().b, GetParam().a), GetParam().equal);
}

// The rows fix the rules. Kinds never mix: 1 differs from 1.0 (also inside arrays and objects),
// "1" from 1, true from 1, null from "" and {} from []. Signed and unsigned integers compare by
// number, so 5 equals 5 but -1 differs from UINT64_MAX. 0.0 equals -0.0, and NaN equals NaN.
// Arrays compare in order and length. Objects ignore key order but not key names, member count or
// member kinds.
INSTANTIATE_TEST_SUITE_P(
    Table, Equality,
    testing::Values(EqualCase{1, 1.0, false}, EqualCase{1, 1, true}, EqualCase{1, 2, false},
                    EqualCase{std::int64_t{5}, std::uint64_t{5}, true},
                    EqualCase{std::int64_t{-1}, UINT64_MAX, false},
                    EqualCase{UINT64_MAX, UINT64_MAX, true}, EqualCase{1.5, 1.5, true},
                    EqualCase{0.0, -0.0, true}, EqualCase{NAN, NAN, true},
                    EqualCase{NAN, 1.0, false}, EqualCase{"1", 1, false}, EqualCase{true, 1, false},
                    EqualCase{nullptr, nullptr, true}, EqualCase{nullptr, "", false},
                    EqualCase{"a", "a", true}, EqualCase{"a", "b", false},
                    EqualCase{ordered_json::array({1, 2}), ordered_json::array({1, 2}), true},
                    EqualCase{ordered_json::array({1, 2}), ordered_json::array({2, 1}), false},
                    EqualCase{ordered_json::array({1}), ordered_json::array({1.0}), false},
                    EqualCase{ordered_json::array({1}), ordered_json::array({1, 1}), false},
                    EqualCase{ordered_json::parse(R"({"a":1,"b":{"x":[1]}})"),
                              ordered_json::parse(R"({"b":{"x":[1]},"a":1})"), true},
                    EqualCase{ordered_json::parse(R"({"a":1,"b":2})"),
                              ordered_json::parse(R"({"b":2,"a":1.0})"), false},
                    EqualCase{ordered_json::parse(R"({"a":1,"b":2})"),
                              ordered_json::parse(R"({"a":1,"c":2})"), false},
                    EqualCase{ordered_json::parse(R"({"a":1})"),
                              ordered_json::parse(R"({"a":1,"b":2})"), false},
                    EqualCase{ordered_json::object(), ordered_json::array(), false}));

}  // namespace
