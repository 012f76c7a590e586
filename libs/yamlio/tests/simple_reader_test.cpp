/*
 * Checks read_simple, a reader for a narrow subset of YAML: a flat block mapping of plain or
 * simply quoted scalars, whose values may also be block sequences of such scalars or of empty flow
 * collections. It returns nullopt to decline any text outside the subset, duplicate keys included.
 * Every text it accepts must give exactly what parse_full gives: the same kinds, the same key
 * order and the same dump. Hand-written tables cover accepted and declined texts, writer output is
 * fed back through it, and a seeded generator compares both readers on many mixed texts.
 */
#include "simple_reader.hpp"

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parse_at.hpp"
#include "yamlio/equal.hpp"
#include "yamlio/write.hpp"

namespace {

using nlohmann::ordered_json;
using yamlio::detail::parse_full;
using yamlio::detail::read_simple;

// One accepted text and the value both readers must give for it.
struct AcceptCase {
  std::string yaml;
  ordered_json expected;
};

// The simple reader takes the text and gives the full reader's value, types and key order alike.
void expect_same_as_full_reader(const std::string& yaml, const ordered_json& expected) {
  std::optional<ordered_json> simple = read_simple(yaml);
  // A declined text fails at once. Then equal checks kinds, the dump comparison catches key order,
  // which equal ignores for objects, and the last check ties the result to the expected value.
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
  // Builds the object member by member so its keys keep the listed order, which the dump
  // comparison depends on.
  ordered_json value = ordered_json::object();
  for (const auto& [key, member] : members)
    value[key] = member;
  return value;
}

// Signs, hex, octal, leading zeros and exponents resolve as in the core schema, while yes, on and
// No stay strings. Blanks around a plain value are trimmed, but inner runs are kept. A colon with
// no blank after it, or a hash with no blank before it, stays in the value. Keys stay text, so
// true, 1 and .5 become strings, and an empty value gives null. A 1000-character key is accepted,
// while one of 1001 is declined below.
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
        AcceptCase{std::string(1000, 'k') + ": v\n", object({{std::string(1000, 'k'), "v"}})},
        AcceptCase{"<<: x\n=: y\n", object({{"<<", "x"}, {"=", "y"}})},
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
  // All 2000 distinct keys stay in the subset and must give the same object from both readers.
  std::string text;
  ordered_json expected = ordered_json::object();
  for (int i = 0; i < 2000; ++i) {
    text += "key" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    expected["key" + std::to_string(i)] = i;
  }
  expect_same_as_full_reader(text, expected);
  // The appended duplicate key1500 makes the simple reader decline, leaving the error to the full
  // reader.
  EXPECT_FALSE(read_simple(text + "key1500: 1\n"));
}

// What the writer gives for flat metadata is read by the simple reader too.
class SimpleReadsWritten : public testing::TestWithParam<ordered_json> {};

TEST_P(SimpleReadsWritten, WhatTheWriterGives) {
  // The writer's output must read back as the same object. So strings like "true", "12" and "null"
  // must be written so that they stay strings, and UINT64_MAX, 1e-300, infinity and NaN must
  // survive with their kinds.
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
  // Every row must come back as nullopt; an exception would fail the test as well.
  EXPECT_FALSE(read_simple(GetParam())) << GetParam();
}

// Edges against the accepted table: "key: a #b" is declined because " #" starts a comment. A
// quoted and a plain spelling of the same key count as a duplicate. A 1001-character key is
// declined, and integers past 64 bits are left for the full reader to report.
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
        "key: 18446744073709551616\n", "18446744073709551616: x\n", "-9223372036854775809: x\n",
        "key: -9223372036854775809\n", "key: 0x10000000000000000\n"));

// Texts of a few lines put together from pieces in the subset and pieces at or past its edges,
// the same ones on every run.
class TextMaker {
 public:
  std::string text() {
    // Each text has one to five lines. About one line in three comes from the sequence-item pool;
    // the rest are key, separator and value. Every line ends in a line feed.
    std::string text;
    for (std::size_t lines = 1 + pick(5); lines > 0; --lines) {
      if (pick(3) == 0) {
        text += choose(items, other_lines);
      } else {
        text += choose(keys, odd_keys);
        text += choose(separators, odd_separators);
        text += choose(values, odd_values);
      }
      text += '\n';
    }
    return text;
  }

 private:
  // The engine's output is the same everywhere, unlike the standard distributions'.
  std::size_t pick(std::size_t count) { return engine_() % count; }

  // Mostly a usual piece, one time in six an odd one.
  const std::string& choose(const std::vector<std::string>& usual,
                            const std::vector<std::string>& odd) {
    // One pick in six takes the odd pool, so a key-value line is made of usual pieces with
    // probability (5/6)^3, about 0.58.
    if (pick(6) == 0) return odd[pick(odd.size())];
    return usual[pick(usual.size())];
  }

  // The fixed seed makes every run generate the same texts, so a failing text can be replayed.
  std::mt19937 engine_{17};
  // Usual keys include text the full reader would resolve to another kind, such as true, 1 and -1,
  // which both readers must keep as strings, plus quoted and empty quoted keys.
  const std::vector<std::string> keys = {
      "a",  "b", "c",   "d",   "e",   "f",     "g",   "name", "tags", "true",
      "-1", "1", "a b", "a#b", "x.y", "\"q\"", "'s'", "<<",   "\"\"", "allowed-tools"};
  // Odd keys sit at or past the subset's edges: null words, markers, leading or trailing blanks,
  // tabs, anchors, aliases, escapes and an integer too large for 64 bits.
  const std::vector<std::string> odd_keys = {"~",
                                             "null",
                                             "a #b",
                                             "...",
                                             "---",
                                             "-",
                                             "? a",
                                             " a",
                                             "a ",
                                             "x:y",
                                             "%a",
                                             "",
                                             "[a]",
                                             "&k a",
                                             "*k",
                                             "\"a\\\"\"",
                                             "'a''b'",
                                             "!a",
                                             "18446744073709551616",
                                             "a\t",
                                             "\"a\" b",
                                             "'q"};
  const std::vector<std::string> separators = {":", ": ", ":  "};
  // The empty odd separator runs key and value together with no colon, and ": -" puts an indicator
  // at the start of the value.
  const std::vector<std::string> odd_separators = {":\t", ":x", " :", ": \"\"", "", ": -"};
  // Usual values mirror the accepted table, so many generated lines stay inside the subset.
  const std::vector<std::string> values = {
      "",    "v",   "1",     "0x1F", "1e3",  ".5",  "-1",   "yes",  "~",      "a:b",         "a# b",
      "[]",  "{}",  "\"x\"", "'x'",  "x  ",  "-.5", "a, b", "x]",   "...",    ".inf",        "+3",
      "0o7", "007", "1.",    "True", "NULL", "a'b", "a\"b", "a\\b", "'a\\b'", "http://h/p#f"};
  const std::vector<std::string> odd_values = {
      "-",  "- a",     "a: b", "a #b",   "[a]",  "\"x\\n\"", "'x''y'",   "&a x",
      "*a", "!!str 1", "|",    ">",      "#c",   "\"a\" b",  "a:",       "18446744073709551616",
      "'",  "\"",      "--",   "{a: b}", "a\tb", "x\r",      "\xC3\xA9", "-x",
      "?x", "@x"};
  // Item lines include empty and blank-only lines. These are accepted between mapping lines but
  // split a sequence, as "key:\n  - a\n\n  - b\n" is declined.
  const std::vector<std::string> items = {"- i",     "  - i",   "  -",   "-",        "   - []",
                                          "  - 'q'", "- \"r\"", "  - 2", "  -  y  ", "  - {}",
                                          "- ~",     "- -1",    "",      "   "};
  const std::vector<std::string> other_lines = {
      "  x",     "  k: v",   " - i",     "    - i", "# c",   "...",  "---",     "\t- i",
      "  - - i", "  - a: b", "  - x #c", "-x",      "  ? a", "- a:", "  - [a]", "  -\tb"};
};

TEST(SimpleReader, AgreesWithTheFullReaderOnGeneratedTexts) {
  TextMaker maker;
  int taken = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string text = maker.text();
    std::optional<ordered_json> simple = read_simple(text);
    // Declined texts are skipped. For each accepted text, the full reader must not throw and must
    // give an equal value with the same dump. ASSERT stops at the first text that disagrees and
    // prints it.
    if (!simple) continue;
    ++taken;
    ordered_json full;
    ASSERT_NO_THROW(full = parse_full(text, 1)) << text;
    ASSERT_TRUE(yamlio::equal(*simple, full)) << text << simple->dump() << "\n" << full.dump();
    ASSERT_EQ(simple->dump(), full.dump()) << text;
  }
  // Enough of the texts lie in the subset for the comparison to mean something.
  EXPECT_GT(taken, 1000);
}

TEST(SimpleReader, LeavesErrorsToTheFullReader) {
  // A duplicate key is an error only for the full reader; the simple reader just declines it.
  EXPECT_THROW(parse_full("a: 1\na: 2\n", 1), yamlio::Error);
  EXPECT_FALSE(read_simple("a: 1\na: 2\n"));
}

}  // namespace
