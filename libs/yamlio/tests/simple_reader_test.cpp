#include "simple_reader.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "parse_at.hpp"
#include "yamlio/equal.hpp"
#include "yamlio/write.hpp"

namespace {

using nlohmann::ordered_json;
using yamlio::detail::parse_full;
using yamlio::detail::read_simple;

struct AcceptCase {
  std::string yaml;
  ordered_json expected;
};

// The simple reader takes the text and gives the full reader's value, types and key order alike.
void expect_same_as_full_reader(const std::string& yaml, const ordered_json& expected) {
  std::optional<ordered_json> simple = read_simple(yaml);
  ASSERT_TRUE(simple) << "declined:\n" << yaml;
  const ordered_json full = parse_full(yaml, 1);
  EXPECT_TRUE(yamlio::equal(*simple, full))
      << yaml << "\nsimple " << simple->dump() << "\nfull " << full.dump();
  EXPECT_EQ(simple->dump(), full.dump()) << yaml;
  EXPECT_TRUE(yamlio::equal(*simple, expected)) << yaml << "\ngave " << simple->dump();
}

class SimpleAccepts : public testing::TestWithParam<AcceptCase> {};

TEST_P(SimpleAccepts, GivesTheFullReadersValue) {
  expect_same_as_full_reader(GetParam().yaml, GetParam().expected);
}

ordered_json object(std::initializer_list<std::pair<std::string, ordered_json>> members) {
  ordered_json value = ordered_json::object();
  for (const auto& [key, member] : members)
    value[key] = member;
  return value;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimpleAccepts,
    testing::Values(
        AcceptCase{"key: value", object({{"key", "value"}})},
        AcceptCase{"key: 0x1F\n", object({{"key", 31}})},
        AcceptCase{"key: 0o17\n", object({{"key", 15}})},
        AcceptCase{"key: 007\n", object({{"key", 7}})},
        AcceptCase{"key: 1e3\n", object({{"key", 1000.0}})},
        AcceptCase{"key: .5\n", object({{"key", 0.5}})},
        AcceptCase{"key: -17\nb: -.5\nc: +3\nd: -.inf\n",
                   object({{"key", -17}, {"b", -0.5}, {"c", 3}, {"d", -INFINITY}})},
        AcceptCase{"a: .inf\nb: .NaN\nc: 1e999\nd: 1.\n",
                   object({{"a", INFINITY}, {"b", NAN}, {"c", INFINITY}, {"d", 1.0}})},
        AcceptCase{"a: 18446744073709551615\nb: -9223372036854775808\n",
                   object({{"a", UINT64_MAX}, {"b", INT64_MIN}})},
        AcceptCase{"key: yes\nb: on\nc: No\n", object({{"key", "yes"}, {"b", "on"}, {"c", "No"}})},
        AcceptCase{
            "key: ~\nb: null\nc: Null\nd: NULL\ne: nULL\n",
            object(
                {{"key", nullptr}, {"b", nullptr}, {"c", nullptr}, {"d", nullptr}, {"e", "nULL"}})},
        AcceptCase{"a: true\nb: FALSE\nc: True\nd: tRUE\n",
                   object({{"a", true}, {"b", false}, {"c", true}, {"d", "tRUE"}})},
        AcceptCase{"key:   spaced   value  \n", object({{"key", "spaced   value"}})},
        AcceptCase{"key: a:b\nc: 1:2\n", object({{"key", "a:b"}, {"c", "1:2"}})},
        AcceptCase{"key: a# b\n", object({{"key", "a# b"}})},
        AcceptCase{"url: http://x.y/z?q=1#f\n", object({{"url", "http://x.y/z?q=1#f"}})},
        AcceptCase{"a: Read, Grep, Bash\n", object({{"a", "Read, Grep, Bash"}})},
        AcceptCase{"a: x]y{z},w[v\nb: x!y&z*w|v>u%t@s`r?q-p\n",
                   object({{"a", "x]y{z},w[v"}, {"b", "x!y&z*w|v>u%t@s`r?q-p"}})},
        AcceptCase{"a: x\"y'z\\w\n", object({{"a", "x\"y'z\\w"}})},
        AcceptCase{"a: ...\nb: 1_000\nc: 0x\nd: -.\n",
                   object({{"a", "..."}, {"b", "1_000"}, {"c", "0x"}, {"d", "-."}})},
        AcceptCase{"key:\n- item\n- other\nnext: 1\n",
                   object({{"key", {"item", "other"}}, {"next", 1}})},
        AcceptCase{
            "key:\n  - item\n  - 2\n  - []\n  - {}\n  - \"q: r\"\n",
            object({{"key", {"item", 2, ordered_json::array(), ordered_json::object(), "q: r"}}})},
        AcceptCase{"key:\n  -\n  - b\n  - \nc:\n-\n",
                   object({{"key", {nullptr, "b", nullptr}}, {"c", {nullptr}}})},
        AcceptCase{"key:\n    - deep\n    -   spaced  \n", object({{"key", {"deep", "spaced"}}})},
        AcceptCase{"true: b\n1: c\n-1: d\n.5: e\n",
                   object({{"true", "b"}, {"1", "c"}, {"-1", "d"}, {".5", "e"}})},
        AcceptCase{"my key: v\na#b: c\n", object({{"my key", "v"}, {"a#b", "c"}})},
        AcceptCase{
            "\"a\": b\n'c': d\n\"null\": 1\n'~':\n\"x: y\":\n  - z\n\"\": e\n",
            object(
                {{"a", "b"}, {"c", "d"}, {"null", 1}, {"~", nullptr}, {"x: y", {"z"}}, {"", "e"}})},
        AcceptCase{"a:\nb:   \nc: []\nd: {}\n", object({{"a", nullptr},
                                                        {"b", nullptr},
                                                        {"c", ordered_json::array()},
                                                        {"d", ordered_json::object()}})},
        AcceptCase{"a: \"x: y # z\"\nb: 'it is'\nc: \"\"\nd: ''\ne: \" padded \"\nf: \"true\"\n",
                   object({{"a", "x: y # z"},
                           {"b", "it is"},
                           {"c", ""},
                           {"d", ""},
                           {"e", " padded "},
                           {"f", "true"}})},
        AcceptCase{"a: 'back\\slash'\n", object({{"a", "back\\slash"}})},
        AcceptCase{"\na: 1\n\n   \nb: 2\n\n", object({{"a", 1}, {"b", 2}})},
        AcceptCase{"zeta: 1\nalpha: 2\nmid: 3\n", object({{"zeta", 1}, {"alpha", 2}, {"mid", 3}})},
        // The front matter of a generated command.
        AcceptCase{"name: review-0001\n"
                   "description: Review the build and check the lint output\n"
                   "category: code\n"
                   "tags:\n"
                   "  - review\n"
                   "  - lint\n",
                   object({{"name", "review-0001"},
                           {"description", "Review the build and check the lint output"},
                           {"category", "code"},
                           {"tags", {"review", "lint"}}})}));

TEST(SimpleReader, TakesManyKeys) {
  std::string text;
  ordered_json expected = ordered_json::object();
  for (int i = 0; i < 2000; ++i) {
    text += "key" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    expected["key" + std::to_string(i)] = i;
  }
  expect_same_as_full_reader(text, expected);
  EXPECT_FALSE(read_simple(text + "key1500: 1\n"));
}

// What the writer gives for flat metadata is read by the simple reader too.
class SimpleReadsWritten : public testing::TestWithParam<ordered_json> {};

TEST_P(SimpleReadsWritten, WhatTheWriterGives) {
  expect_same_as_full_reader(yamlio::write(GetParam()), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, SimpleReadsWritten,
                         testing::Values(object({{"name", "review"},
                                                 {"description", "Review the code: all of it"},
                                                 {"tags", {"a", "b c", "true", "12", ""}},
                                                 {"none", ordered_json::array()},
                                                 {"empty", ordered_json::object()}}),
                                         object({{"count", 3},
                                                 {"negative", -42},
                                                 {"big", UINT64_MAX},
                                                 {"ratio", 1.5},
                                                 {"whole", 2.0},
                                                 {"tiny", 1e-300},
                                                 {"huge", -1e300},
                                                 {"infinite", INFINITY},
                                                 {"not a number", NAN}}),
                                         object({{"on", true},
                                                 {"off", false},
                                                 {"nothing", nullptr},
                                                 {"yes", "yes"},
                                                 {"null", "null"},
                                                 {"quoted", "#not a comment"},
                                                 {"spaces", " both ends "},
                                                 {"mixed", {1, -1.5, false, nullptr, "x"}}})));

class SimpleDeclines : public testing::TestWithParam<std::string> {};

TEST_P(SimpleDeclines, LeavesTheTextToTheFullReader) {
  EXPECT_FALSE(read_simple(GetParam())) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimpleDeclines,
    testing::Values(
        // Not a block mapping.
        "", "\n", "   \n", "plain", "- item\n", "[a, b]\n", "{}\n", "key:value\n",
        // Values with indicators, comments, or text that ends or changes the scalar.
        "key: -\n", "key: - a\n", "key: -a\n", "key: --\n", "key: a #b\n", "key: a: b\n",
        "key: a:\n", "key: 1 # one\n", "# comment\nkey: 1\n", "key: 1\n# comment\n", "key: #\n",
        "key: ?x\n", "key: :x\n", "key: ,x\n", "key: @x\n", "key: `x\n", "key: %x\n", "key: &a 1\n",
        "key: *a\n", "key: !!str 1\n", "key: ! 1\n", "key: |\n  x\n", "key: >\n  x\n", "key: [x]\n",
        "key: [ ]\n", "key: {a: b}\n", "key: []x\n",
        // Quoted scalars with escapes, doubled quotes, or text around them.
        "key: \"a\\nb\"\n", "key: \"a\\\"b\"\n", "key: 'it''s'\n", "key: \"a\" b\n", "key: \"a\n",
        "key: \"\n", "key: 'a'b'\n",
        // Nesting, multi-line scalars and sequences that do not line up.
        "key:\n  inner: 1\n", "key: a\n  b\n", "key:\n  - a\n    b\n", "key:\n  - a\n - b\n",
        "key:\n  - a\n- b\n", "key:\n- a\n  - b\n", "key:\n\n  - a\n", "key:\n  - a\n\n  - b\n",
        "key: 1\n- a\n", "key: 1\n  - a\n", "key:\n  - - a\n", "key:\n  - a: b\n", "key:\n  - a:\n",
        "key:\n  -a\n", "key:\n  - [a]\n",
        // Keys: not at column 0, spaced before the colon, null words, markers, quoted, repeated.
        " key: 1\n", "key : 1\n", "a: 1\n b: 2\n", "~: x\n", "null: x\n", "Null: x\n", "a:b: c\n",
        "? a\n: b\n", "\"a\\\"\": b\n", "'a''b': c\n", "\"a\" : b\n", "\"a\":b\n", "\"a: b\n",
        "\"a\": 1\na: 2\n", "-a: b\n", "- a: b\n", "...: x\n", "...x: 1\n", "a #b: c\n",
        "a: 1\na: 2\n", "key: 1\nother: 2\nkey: 3\n", std::string(1001, 'k') + ": v\n",
        // Documents, directives and markers.
        "%YAML 1.2\n---\nkey: 1\n", "---\nkey: 1\n", "key: 1\n...\n", "key: 1\n---\nb: 2\n",
        "--- key\n",
        // Bytes outside printable ASCII.
        "key:\tvalue\n", "key: value\r\n", "key: caf\xC3\xA9\n", "\xEF\xBB\xBFkey: 1\n",
        std::string("key: a\0b\n", 9), "key: \x7F\n",
        // An integer beyond 64 bits: the full reader names it.
        "key: 18446744073709551616\n", "key: -9223372036854775809\n",
        "key: 0x10000000000000000\n"));

TEST(SimpleReader, LeavesErrorsToTheFullReader) {
  EXPECT_THROW(parse_full("a: 1\na: 2\n", 1), yamlio::Error);
  EXPECT_FALSE(read_simple("a: 1\na: 2\n"));
}

}  // namespace
