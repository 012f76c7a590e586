/*
 * Checks how rendered JSON becomes JsoncValue trees and is merged into an existing JSONC file,
 * keeping the file's comments, key spelling and line endings while replacing each top-level value
 * the rendering sets.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "unit/utils/merge_case.hpp"
#include "utils/json_fwd.hpp"
#include "utils/merge.hpp"

namespace fennowick::utils::merge {
namespace {

// Number stores text, so cases compare numbers by spelling.
JsoncValue number(const char* text) {
  return {JsoncValue::Number{text}};
}

struct ValueCase {
  const char* json;
  JsoncValue expected;
};

class MergeJsoncValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(MergeJsoncValue, MirrorsTheJsonValue) {
  EXPECT_EQ(json_to_jsonc_value(Json::parse(GetParam().json)), GetParam().expected)
      << GetParam().json;
}

// 2.5E-8 comes back as 2.5e-08, 1.0 keeps its fraction, the largest unsigned 64-bit value stays
// exact, and object members keep document order, b before a.
INSTANTIATE_TEST_SUITE_P(
    MergeValues, MergeJsoncValue,
    ::testing::Values(
        ValueCase{"null", {nullptr}}, ValueCase{"false", {false}}, ValueCase{"-3", number("-3")},
        ValueCase{"18446744073709551615", number("18446744073709551615")},
        ValueCase{"1.0", number("1.0")}, ValueCase{"2.5E-8", number("2.5e-08")},
        ValueCase{R"("a\"b")", {std::string("a\"b")}},
        ValueCase{R"([1, "x", []])",
                  {JsoncValue::Array{number("1"), {std::string("x")}, {JsoncValue::Array{}}}}},
        ValueCase{R"({"b": 1, "a": {"c": null}})",
                  {JsoncValue::Object{{"b", number("1")},
                                      {"a", {JsoncValue::Object{{"c", {nullptr}}}}}}}}));

// Numbers pass from the rendered JSON to the editor as text and are read back unchanged.
TEST(MergeJsonc, NumbersKeepTheirValue) {
  // -0.0 keeps its sign and 1.5e300 comes back as 1.5e+300.
  EXPECT_EQ(merge_content("a.jsonc", "{}",
                          R"({"u": 18446744073709551615, "i": -9223372036854775808,)"
                          R"( "z": -0.0, "f": 1.5e300, "s": 2.5e-8, "d": 0.1})"),
            "{\n  \"u\": 18446744073709551615,\n  \"i\": -9223372036854775808,\n  \"z\": -0.0,\n"
            "  \"f\": 1.5e+300,\n  \"s\": 2.5e-08,\n  \"d\": 0.1\n}");
}

TEST(MergeJsonc, KeepsCommentsOutsideTheSetValue) {
  const char* existing = R"(// Editor settings
{
  /* theme */
  "theme": "dark", // trailing note
  "mcpServers": {
    // old server
    "old": {"command": "x"}
  },
  "tail": [1, 2] // last
}
)";
  const char* rendered =
      R"({"mcpServers": {"new": {"command": "y", "args": ["-v"]}}, "added": 1.0})";
  // mcpServers is replaced whole, so the comment inside its old value goes; comments elsewhere
  // stay, and "added" follows "tail" with the comma placed before tail's trailing comment. New
  // values are printed with two-space indentation.
  EXPECT_EQ(merge_content("settings.jsonc", existing, rendered), R"(// Editor settings
{
  /* theme */
  "theme": "dark", // trailing note
  "mcpServers": {
    "new": {
      "command": "y",
      "args": [
        "-v"
      ]
    }
  },
  "tail": [1, 2], // last
  "added": 1.0
}
)");
}

// CRLF files get CRLF on the lines the merge adds, and an empty rendering leaves the text
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    MergeJsonc, MergeContent,
    ::testing::Values(
        // Names match after decoding; the key keeps its spelling.
        MergeCase{"x.jsonc", R"({"mcp\u0053ervers": 1})", R"({"mcpServers": 2})",
                  R"({"mcp\u0053ervers": 2})"},
        // No equality test: an equal value is written again in the writer's form.
        MergeCase{"x.jsonc", R"({"a": 1e0, /* c */ "b": 2,})", R"({"a": 1e0})",
                  R"({"a": 1.0, /* c */ "b": 2,})"},
        MergeCase{"x.jsonc", "{}", R"({"a": true})", "{\n  \"a\": true\n}"},
        MergeCase{"x.jsonc", "{\r\n  \"a\": 1\r\n}\r\n", R"({"b": [1]})",
                  "{\r\n  \"a\": 1,\r\n  \"b\": [\r\n    1\r\n  ]\r\n}\r\n"},
        MergeCase{"x.jsonc", "// c\n{\"a\": 1}\n", "{}", "// c\n{\"a\": 1}\n"}));

}  // namespace
}  // namespace fennowick::utils::merge
