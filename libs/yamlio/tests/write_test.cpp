/*
 * Tests for yamlio::write: exact block-style output for a few documents, when a string is quoted
 * and how it is escaped, and round trips through yamlio::parse and yamlio::equal. The round trips
 * cover a large table of hard strings and numbers, placed bare, as map keys and values, and inside
 * arrays. Nested arrays built by nested_value check the nesting limit that the writer shares with
 * the reader. Bad input (invalid UTF-8 and binary values) must raise yamlio::Error.
 */
#include "yamlio/write.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "yamlio/equal.hpp"
#include "yamlio/parse.hpp"

namespace {

using nlohmann::ordered_json;

TEST(Write, UsesBlockStyleInStoredOrder) {
  // ordered_json keeps keys in insertion order, so "z" must still come before "a" in the output
  // below.
  ordered_json value = ordered_json::parse(R"({
    "name": "pdf", "tags": ["a", "b"], "empty": {}, "none": [], "nothing": null,
    "nested": {"z": 1, "a": [{"k": true, "j": 1.5}, [1, 2], []]}
  })");
  // Sequence items start on the dash line. A map inside a sequence puts its first key after "- "
  // and indents the rest under it, and an inner array gives "- - 1". Empty collections stay in
  // flow form even when nested.
  EXPECT_EQ(yamlio::write(value),
            "name: pdf\n"
            "tags:\n"
            "  - a\n"
            "  - b\n"
            "empty: {}\n"
            "none: []\n"
            "nothing: null\n"
            "nested:\n"
            "  z: 1\n"
            "  a:\n"
            "    - k: true\n"
            "      j: 1.5\n"
            "    - - 1\n"
            "      - 2\n"
            "    - []\n");
}

TEST(Write, WritesTopLevelScalarsAndEmptyCollectionsOnOneLine) {
  EXPECT_EQ(yamlio::write(ordered_json::object()), "{}\n");
  EXPECT_EQ(yamlio::write(ordered_json::array()), "[]\n");
  EXPECT_EQ(yamlio::write(nullptr), "null\n");
  EXPECT_EQ(yamlio::write("plain text"), "plain text\n");
  // A whole-number double keeps its ".0", so reading it back gives a float and not an integer.
  EXPECT_EQ(yamlio::write(1.0), "1.0\n");
  EXPECT_EQ(yamlio::write(-INFINITY), "-.inf\n");
}

// One row of the quoting table: the input string and its expected YAML form without the trailing
// newline.
struct QuoteCase {
  std::string text;
  std::string written;
};

class StringQuoting : public testing::TestWithParam<QuoteCase> {};

TEST_P(StringQuoting, QuotesOnlyWhereNeeded) {
  // The newline is appended here because the writer ends every document with one.
  EXPECT_EQ(yamlio::write(GetParam().text), GetParam().written + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, StringQuoting,
    testing::Values(
        QuoteCase{"hello world", "hello world"}, QuoteCase{"--verbose", "--verbose"},
        QuoteCase{"a:b", "a:b"}, QuoteCase{"it's", "it's"}, QuoteCase{"", "\"\""},
        QuoteCase{"true", "\"true\""}, QuoteCase{"yes", "\"yes\""}, QuoteCase{"null", "\"null\""},
        QuoteCase{"12", "\"12\""}, QuoteCase{"1e3", "\"1e3\""}, QuoteCase{" x", "\" x\""},
        QuoteCase{"x ", "\"x \""}, QuoteCase{"a: b", "\"a: b\""}, QuoteCase{"a #b", "\"a #b\""},
        QuoteCase{"- x", "\"- x\""}, QuoteCase{"key:", "\"key:\""}, QuoteCase{"*x", "\"*x\""},
        QuoteCase{"say \"hi\"\n", "\"say \\\"hi\\\"\\n\""},
        QuoteCase{"tab\there", "\"tab\\there\""}, QuoteCase{"back\\slash", "back\\slash"},
        QuoteCase{"\"q", "\"\\\"q\""}, QuoteCase{std::string("nul\0", 4), "\"nul\\0\""},
        QuoteCase{"\u00e9t\u00e9", "\u00e9t\u00e9"}, QuoteCase{"line\u2028sep", "\"line\\Lsep\""}));

// An immediately invoked lambda builds this constant array once, before any test runs.
const ordered_json tricky_values = [] {
  ordered_json strings = ordered_json::array();
  for (const char* s : {"",
                        " ",
                        "  lead",
                        "trail  ",
                        "~",
                        "null",
                        "Null",
                        "NULL",
                        "true",
                        "False",
                        "yes",
                        "No",
                        "on",
                        "OFF",
                        "y",
                        "n",
                        "0",
                        "-0",
                        "+1",
                        "007",
                        "0x1F",
                        "0o17",
                        "1.5",
                        "1.",
                        ".5",
                        "1e3",
                        "-1E-3",
                        ".inf",
                        "-.Inf",
                        ".NaN",
                        "1_000",
                        "0x",
                        "---",
                        "--- x",
                        "...",
                        "-",
                        "- ",
                        "-x",
                        "?",
                        "? x",
                        ":",
                        ": x",
                        "x:",
                        "x: y",
                        "x #y",
                        "x#y",
                        "#x",
                        "&a",
                        "*a",
                        "!tag",
                        "|",
                        ">",
                        "'",
                        "\"",
                        "%d",
                        "@x",
                        "`x`",
                        "[a]",
                        "{a}",
                        "a,b",
                        "a]b",
                        "http://x.y/z",
                        "C:\\dir",
                        "multi\nline",
                        "crlf\r\n",
                        "\ttab",
                        "ctl\x01\x1f\x7f",
                        "\xc2\x85nel",
                        "\xc2\xa0nbsp\xc2\xa0",
                        "\xef\xbb\xbf"
                        "bom",
                        "\xe2\x80\xa8",
                        "\xef\xbf\xbe",
                        "\U0001F600 emoji",
                        "\u00e9",
                        "a\\b",
                        "\\",
                        "\"quoted\"",
                        "'single'",
                        "= x",
                        "<<",
                        "a  b",
                        "a\n\nb\n"}) {
    strings.push_back(s);
  }
  // The length 8 must be given explicitly; built from a const char* the string would end at the
  // embedded NUL.
  strings.push_back(std::string("nul\0byte", 8));
  // A 1500-character string is longer than the 1024 characters YAML allows for an implicit key, so
  // it also tests key output beyond that limit.
  strings.push_back(std::string(1500, 'k'));

  ordered_json values = ordered_json::array();
  // Each string appears three times: as a top-level scalar, as both key and value of a one-entry
  // map, and as an array element next to a nested one-element array.
  for (const auto& s : strings) {
    values.push_back(s);
    values.push_back(ordered_json::object({{s.get<std::string>(), s}}));
    values.push_back(ordered_json::array({s, ordered_json::array({s})}));
  }
  // Numbers cover the 64-bit integer extremes, signed zero, the smallest subnormal, infinity and
  // NaN. Each is tested bare and as the value of key "k".
  for (ordered_json v :
       {ordered_json(nullptr), ordered_json(true), ordered_json(false), ordered_json(0),
        ordered_json(-1), ordered_json(INT64_MIN), ordered_json(INT64_MAX),
        ordered_json(UINT64_MAX), ordered_json(0.0), ordered_json(-0.0), ordered_json(1.0),
        ordered_json(0.1), ordered_json(1e300), ordered_json(5e-324), ordered_json(-2.5e-7),
        ordered_json(std::numeric_limits<double>::infinity()),
        ordered_json(std::numeric_limits<double>::quiet_NaN())}) {
    values.push_back(v);
    values.push_back(ordered_json::object({{"k", v}}));
  }
  // Mixes empty arrays and maps at several depths, and adds an empty key mapped to an empty
  // string.
  values.push_back(ordered_json::parse(
      R"({"a": {"b": {"c": [[], {}, [[1, {"d": [null]}]], {"e": {}}]}}, "": {"": ""}})"));
  values.push_back(ordered_json::object(
      {{std::string(1500, 'k'), ordered_json::object({{"x", ordered_json::array({1})}})}}));
  values.push_back(ordered_json::array(
      {ordered_json::object({{std::string(1500, 'q'), ordered_json::array({1, 2})}, {"b", 2}})}));
  return values;
}();

// yamlio::equal is used because NaN never equals itself under ==, so a plain comparison would fail
// the NaN entry.
TEST(Write, RoundTripsEveryTrickyValue) {
  for (const auto& value : tricky_values) {
    std::string text = yamlio::write(value);
    // Every output must end with a newline, including top-level scalars.
    ASSERT_TRUE(text.ends_with('\n')) << text;
    ordered_json back;
    // On failure the JSON form and the YAML text are printed so the offending entry can be found
    // among the hundreds in the table.
    ASSERT_NO_THROW(back = yamlio::parse(text)) << value.dump() << "\n" << text;
    EXPECT_TRUE(yamlio::equal(back, value)) << value.dump() << "\n" << text << "\n" << back.dump();
  }
}

// `depth` arrays nested around an object, an empty one or a scalar.
ordered_json nested_value(std::size_t depth, const ordered_json& inner) {
  // For example, depth 2 around 1 gives [[1]]; depth 0 returns inner unchanged.
  ordered_json value = inner;
  for (std::size_t i = 0; i < depth; ++i)
    value = ordered_json::array({std::move(value)});
  return value;
}

TEST(Write, WritesWhatTheReaderAcceptsUpToTheNestingLimit) {
  // Arrays around a scalar may go max_depth deep, but an empty object counts as one more level, so
  // it is allowed only under max_depth - 1 arrays.
  for (const ordered_json& deepest :
       {nested_value(yamlio::max_depth, 1),
        nested_value(yamlio::max_depth - 1, ordered_json::object())}) {
    // Each case at the limit must survive a full write, parse and compare.
    EXPECT_TRUE(yamlio::equal(yamlio::parse(yamlio::write(deepest)), deepest));
  }
  try {
    // One more level than the reader accepts must throw instead of producing text the parser would
    // reject.
    yamlio::write(nested_value(yamlio::max_depth, ordered_json::object()));
    FAIL() << "wrote " << yamlio::max_depth + 1 << " levels";
  } catch (const yamlio::Error& e) {
    // The exact message text is checked, including its stated limit of 128.
    EXPECT_STREQ(e.what(), "cannot write nesting deeper than 128 levels as YAML");
  }
}

TEST(Write, RejectsInvalidUtf8AndBinary) {
  // Invalid UTF-8 is rejected both in values and in keys, and binary values are rejected as having
  // no YAML form.
  EXPECT_THROW(yamlio::write("bad \xff"), yamlio::Error);
  EXPECT_THROW(yamlio::write(ordered_json::object({{"\xc0\x80", 1}})), yamlio::Error);
  EXPECT_THROW(yamlio::write(ordered_json::binary({1, 2})), yamlio::Error);
}

}  // namespace
