/*
 * Checks how json5::parse_json converts a parsed value to nlohmann::ordered_json. A repeated key
 * ends with its last value at the place of its first occurrence, also in nested and in larger
 * objects, and the integer, unsigned and floating kinds survive conversion.
 */
#include <string>

#include <gtest/gtest.h>
#include <json5/to_json.hpp>

namespace {

TEST(ToJson, LaterRepeatedKeyWinsAtTheFirstPlace) {
  const auto json = json5::parse_json(R"({"a": 1, "b": {"x": 1, "x": 2}, "a": [3]})",
                                      json5::Grammar::strict_json);
  EXPECT_EQ(json.dump(), R"({"a":[3],"b":{"x":2}})");
}

TEST(ToJson, LargeObjectsResolveRepeatedKeysToo) {
  std::string text = "{";
  std::string expected = "{";
  // Forty keys first hold 0, then the odd ones repeat with their own index. For example k3 ends as
  // 3 at its first place, while even keys keep 0.
  for (int i = 0; i < 40; ++i) {
    text += "\"k" + std::to_string(i) + "\": 0, ";
    expected += "\"k" + std::to_string(i) + "\":" + std::to_string(i % 2 ? i : 0) + ",";
  }
  for (int i = 1; i < 40; i += 2)
    text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
  text += "}";
  expected.back() = '}';
  EXPECT_EQ(json5::parse_json(text, json5::Grammar::json5).dump(), expected);
}

TEST(ToJson, KeepsNumberKinds) {
  const auto json = json5::parse_json("[1, -1, 18446744073709551615, 1.5]", json5::Grammar::json5);
  EXPECT_TRUE(json[0].is_number_integer());
  EXPECT_TRUE(json[1].is_number_integer());
  // 18446744073709551615 fits only an unsigned 64-bit integer, so it must come out as unsigned,
  // not as a signed number or a double.
  EXPECT_TRUE(json[2].is_number_unsigned());
  EXPECT_EQ(json[2].get<std::uint64_t>(), 18446744073709551615u);
  EXPECT_TRUE(json[3].is_number_float());
}

}  // namespace
