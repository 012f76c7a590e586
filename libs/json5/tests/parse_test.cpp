/*
 * Tests json5::parse and its helpers. ParseValue compares the JSON dump of accepted texts, and
 * ParseFailure compares the exact error message with its line and column. Single tests cover
 * number kinds, repeated keys, recorded positions, the depth limit, the unexpected() descriptions
 * and ParseOptions that refuse members. Every case names its grammar, so one text can pin down
 * behaviour under json5 and under strict_json.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <json5/json5.hpp>

namespace {

using json5::Grammar;
using json5::Kind;

// Shows a case in quotes on one line: at most 40 bytes, printable ASCII as it is, others as \xHH.
std::string one_line(const std::string& text) {
  std::string out = "\"";
  // substr caps the shown text at 40 bytes. Iterating as unsigned char keeps bytes from 0x80 up
  // positive, so they print as hex.
  for (const unsigned char c : text.substr(0, 40)) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      constexpr char digits[] = "0123456789ABCDEF";
      // The high and low nibble each pick a hex digit; for example byte 0xC3 prints as \xC3.
      out += {'\\', 'x', digits[c >> 4], digits[c & 15]};
    }
  }
  return out + "\"";
}

struct ValueCase {
  std::string text;
  Grammar grammar;
  // The compact dump of the converted value, so key order and number kinds are both compared.
  std::string expected_dump;  // to_json(parse(text)).dump()
};

// gtest calls this to name a failing parameter, giving a readable one-line label instead of raw
// bytes.
void PrintTo(const ValueCase& c, std::ostream* os) {
  *os << one_line(c.text);
}

class ParseValue : public testing::TestWithParam<ValueCase> {};

TEST_P(ParseValue, GivesTheExpectedJson) {
  const ValueCase& c = GetParam();
  // Streaming the text adds the full input to the failure, beyond the 40-byte label.
  EXPECT_EQ(json5::parse_json(c.text, c.grammar).dump(), c.expected_dump) << c.text;
}

// Hex numbers stay integers, up to 0xFFFFFFFFFFFFFFFF as unsigned. Any point or exponent makes a
// double, which dumps with ".0". Under strict_json, 18446744073709551616, one past the unsigned
// maximum, becomes a double, and 1e-400 underflows to a signed zero rather than failing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseValue,
    testing::Values(
        ValueCase{R"({a:1, 'b':"x", "c":[true,null,],})", Grammar::json5,
                  R"({"a":1,"b":"x","c":[true,null]})"},
        ValueCase{"// lead\n/* block */ [1 /* mid */, 2] // tail", Grammar::json5, "[1,2]"},
        ValueCase{"[0x1F, -0x10, +0XfF, 0xFFFFFFFFFFFFFFFF]", Grammar::json5,
                  "[31,-16,255,18446744073709551615]"},
        ValueCase{"[.5, 5., -.25, +1, 1e2, 2E-1, 0.0, -0]", Grammar::json5,
                  "[0.5,5.0,-0.25,1,100.0,0.2,0.0,0]"},
        ValueCase{"[9223372036854775807, -9223372036854775808, 18446744073709551616]",
                  Grammar::strict_json,
                  "[9223372036854775807,-9223372036854775808,1.8446744073709552e+19]"},
        ValueCase{"[1e-400, -1e-400, 123456789012345678901234567890e-400]", Grammar::strict_json,
                  "[0.0,-0.0,0.0]"},
        ValueCase{R"(['a\'b', "\x41\u00e9\uD83D\uDE00", "\0\v\q\/", "\"\\\b\f\n\r\t"])",
                  Grammar::json5, R"(["a'b","Aé😀","\u0000\u000bq/","\"\\\b\f\n\r\t"])"},
        ValueCase{"['line\\\ncontinued', 'cr\\\r\ncrlf', 'sep\\\u2028x']", Grammar::json5,
                  R"(["linecontinued","crcrlf","sepx"])"},
        ValueCase{"{ümlaut: 1, sig\\u03A3ma: 2, $_a1: 3, while: 4, \u0905\u093F: 5}",
                  Grammar::json5, R"({"ümlaut":1,"sigΣma":2,"$_a1":3,"while":4,"अि":5})"},
        ValueCase{"\uFEFF\u00A0\v\f{\u2028\u3000}\u2029", Grammar::json5, "{}"},
        ValueCase{" \t\r\n{\"a\" : [ ] , \"b\":{}}\n", Grammar::strict_json, R"({"a":[],"b":{}})"},
        ValueCase{R"("\u0000\ud834\udd1e")", Grammar::strict_json, R"("\u0000𝄞")"}));

TEST(Parse, ReadsInfinityAndNanAsDoubles) {
  const json5::Value v = json5::parse("[Infinity, -Infinity, NaN, +NaN, 1e400]", Grammar::json5);
  ASSERT_EQ(v.array().size(), 5u);
  // Signed Infinity and NaN words are json5-only. 1e400 overflows to infinity here, although the
  // same text fails with "number out of range" under strict_json in the failure cases.
  EXPECT_EQ(v.array()[0].floating(), INFINITY);
  EXPECT_EQ(v.array()[1].floating(), -INFINITY);
  EXPECT_TRUE(std::isnan(v.array()[2].floating()));
  EXPECT_TRUE(std::isnan(v.array()[3].floating()));
  EXPECT_EQ(v.array()[4].floating(), INFINITY);
}

TEST(Parse, KeepsIntegerKinds) {
  const json5::Value v = json5::parse("[-1, 9223372036854775807, 9223372036854775808, 1.0, 1e0]",
                                      Grammar::strict_json);
  // 9223372036854775808 is one past the int64 maximum, so it moves to unsigned_integer; 1.0 and
  // 1e0 stay floating although whole.
  const std::vector<Kind> kinds = {Kind::integer, Kind::integer, Kind::unsigned_integer,
                                   Kind::floating, Kind::floating};
  ASSERT_EQ(v.array().size(), kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i)
    EXPECT_EQ(v.array()[i].kind(), kinds[i]) << i;
  EXPECT_EQ(v.array()[2].unsigned_integer(), 9223372036854775808u);
}

TEST(Parse, KeepsRepeatedMembersInSourceOrder) {
  // The parsed tree keeps every duplicate; only conversion to JSON resolves them.
  const json5::Value v = json5::parse(R"({"a": 1, "b": 2, "a": 3})", Grammar::strict_json);
  ASSERT_EQ(v.object().size(), 3u);
  EXPECT_EQ(v.object()[0].key, "a");
  EXPECT_EQ(v.object()[1].key, "b");
  EXPECT_EQ(v.object()[2].key, "a");
  EXPECT_EQ(v.object()[2].value.integer(), 3);
}

TEST(Parse, RecordsWhereEachValueBeginsAndEnds) {
  const json5::Value root =
      json5::parse("{\n  \"path\": \"x\",\r\n  'né': [10, {}]\r}", Grammar::json5);
  using P = json5::Position;
  EXPECT_EQ(root.begin, (P{1, 1}));
  EXPECT_EQ(root.end, (P{4, 1}));
  const json5::Member& path = root.object()[0];
  EXPECT_EQ(path.key_begin, (P{2, 3}));
  // The key span includes its quotes: the opening quote is at column 3, and after p, a, t, h the
  // closing one is at 8.
  EXPECT_EQ(path.key_end, (P{2, 8}));
  EXPECT_EQ(path.value.begin, (P{2, 11}));
  // After ": " at columns 9 and 10, the quoted x runs from column 11 to 13.
  EXPECT_EQ(path.value.end, (P{2, 13}));
  const json5::Member& list = root.object()[1];
  EXPECT_EQ(list.key_end, (P{3, 6}));  // columns count characters, not bytes
  EXPECT_EQ(list.value.begin, (P{3, 9}));
  // '[' is at 9, "10" ends at 11, "{}" begins at 14, and ']' closes at 16.
  EXPECT_EQ(list.value.end, (P{3, 16}));
  EXPECT_EQ(list.value.array()[0].end, (P{3, 11}));
  EXPECT_EQ(list.value.array()[1].begin, (P{3, 14}));
}

struct ErrorCase {
  std::string text;
  Grammar grammar;
  std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << one_line(c.text);
}

class ParseFailure : public testing::TestWithParam<ErrorCase> {};

// Messages must match whole, fault and position together, so a changed wording or column breaks
// the case.
TEST_P(ParseFailure, NamesTheFaultAndWhere) {
  const ErrorCase& c = GetParam();
  try {
    json5::parse(c.text, c.grammar);
    ADD_FAILURE() << "accepted " << c.text;
  } catch (const json5::ParseError& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFailure,
    testing::Values(
        ErrorCase{R"({"a":1 "b":2})", Grammar::strict_json,
                  "expected ',' or '}' at line 1 column 8"},
        ErrorCase{"{\n  \"a\" 1}", Grammar::json5, "expected ':' at line 2 column 7"},
        ErrorCase{"", Grammar::strict_json,
                  "unexpected end of input, expected a value at line 1 column 0"},
        ErrorCase{"[1,\n2", Grammar::json5,
                  "unexpected end of input, expected ',' or ']' at line 2 column 1"},
        ErrorCase{"[1,]", Grammar::strict_json, "trailing comma at line 1 column 4"},
        ErrorCase{R"({"a":1,})", Grammar::strict_json, "trailing comma at line 1 column 8"},
        ErrorCase{"[,]", Grammar::json5, "expected a value at line 1 column 2"},
        ErrorCase{"{,}", Grammar::json5, "expected a property name at line 1 column 2"},
        ErrorCase{"{a:1}", Grammar::strict_json, "expected a property name at line 1 column 2"},
        ErrorCase{"{1a:1}", Grammar::json5, "expected a property name at line 1 column 2"},
        ErrorCase{"1 2", Grammar::strict_json, "trailing characters at line 1 column 3"},
        ErrorCase{"1 // c", Grammar::strict_json, "trailing characters at line 1 column 3"},
        ErrorCase{"01", Grammar::json5, "leading zeros are not allowed at line 1 column 1"},
        ErrorCase{"-", Grammar::strict_json,
                  "unexpected end of input, expected a digit at line 1 column 1"},
        ErrorCase{"0x", Grammar::json5,
                  "unexpected end of input, expected a hexadecimal digit at line 1 column 2"},
        ErrorCase{"1.e5", Grammar::strict_json, "expected a digit at line 1 column 3"},
        ErrorCase{"1e400", Grammar::strict_json, "number out of range at line 1 column 1"},
        ErrorCase{"  \"abc", Grammar::json5, "unterminated string at line 1 column 3"},
        ErrorCase{"'a\nb'", Grammar::json5, "line break in string at line 1 column 3"},
        ErrorCase{"\"a\tb\"", Grammar::strict_json,
                  "control character in string at line 1 column 3"},
        ErrorCase{R"("\x41")", Grammar::strict_json, "invalid escape at line 1 column 2"},
        ErrorCase{R"('\1')", Grammar::json5, "invalid escape at line 1 column 2"},
        ErrorCase{R"("\uD800")", Grammar::strict_json,
                  "lone surrogate in \\u escape at line 1 column 2"},
        ErrorCase{R"("\uDC00\uD800")", Grammar::json5,
                  "lone surrogate in \\u escape at line 1 column 2"},
        ErrorCase{"\"\xC3\xA9\xFF\"", Grammar::strict_json, "invalid UTF-8 at line 1 column 3"},
        ErrorCase{"\"\xC0\xAF\"", Grammar::json5, "invalid UTF-8 at line 1 column 2"},
        ErrorCase{"{a\\u0020b: 1}", Grammar::json5,
                  "invalid escape in identifier at line 1 column 3"},
        ErrorCase{"[1] /* open", Grammar::json5, "unterminated comment at line 1 column 5"},
        ErrorCase{"tru", Grammar::json5, "expected a value at line 1 column 1"},
        ErrorCase{"{a: Nope}", Grammar::json5, "expected a value at line 1 column 5"},
        ErrorCase{"[1 /x]", Grammar::json5, "expected ',' or ']' at line 1 column 4"},
        ErrorCase{"\xEF\xBB\xBF{}", Grammar::strict_json, "expected a value at line 1 column 1"},
        ErrorCase{std::string(129, '['), Grammar::json5,
                  "nesting deeper than 128 levels at line 1 column 129"},
        ErrorCase{"{\"a\":\n" + std::string(128, '['), Grammar::strict_json,
                  "nesting deeper than 128 levels at line 2 column 128"}));

// 100000 open brackets must end in ParseError and not a crashed stack, for both grammars and both
// bracket kinds.
TEST(Parse, RejectsDeepNestingWithoutExhaustingTheStack) {
  for (const Grammar grammar : {Grammar::json5, Grammar::strict_json}) {
    EXPECT_THROW(json5::parse(std::string(100000, '['), grammar), json5::ParseError);
    EXPECT_THROW(json5::parse(std::string(100000, '{'), grammar), json5::ParseError);
  }
  // Exactly max_depth levels must still parse, so the limit refuses only the level past it.
  const std::size_t depth = json5::max_depth;
  const std::string deepest = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_NO_THROW(json5::parse(deepest, Grammar::strict_json));
}

TEST(ParseError, CarriesFaultAndPosition) {
  try {
    json5::parse("{\n  \"a\": tru }", Grammar::strict_json);
    FAIL() << "accepted";
  } catch (const json5::ParseError& e) {
    EXPECT_EQ(e.fault(), "expected a value");
    EXPECT_EQ(e.line(), 2u);
    EXPECT_EQ(e.column(), 8u);
  }
}

TEST(Position, FormatsTheSuffixAndFindsCharacters) {
  EXPECT_EQ(json5::at_position({3, 5}), " at line 3 column 5");
  const std::string text = "ab\r\ncé\rd";
  EXPECT_EQ(json5::position_at(text, 1), (json5::Position{1, 2}));
  EXPECT_EQ(json5::position_at(text, 3), (json5::Position{1, 4}));  // the LF of CR LF
  EXPECT_EQ(json5::position_at(text, 6), (json5::Position{2, 2}));  // second byte of é
  EXPECT_EQ(json5::position_at(text, 8), (json5::Position{3, 1}));
  EXPECT_EQ(json5::position_at(text, 99), (json5::Position{3, 1}));
  EXPECT_EQ(json5::position_at("", 0), (json5::Position{1, 0}));
}

TEST(Unexpected, DescribesValuesLikeTypeErrors) {
  // Integers and unsigned integers read the same, 2.0 keeps its ".0", strings are escaped again
  // with backslashes, and arrays and objects read as "sequence" and "map".
  const json5::Value v =
      json5::parse(R"([null, true, -5, 18446744073709551615, 1.5, 2.0, "yes", "a\"b\n", [], {}])",
                   Grammar::strict_json);
  const std::vector<std::string> expected = {"null",
                                             "boolean `true`",
                                             "integer `-5`",
                                             "integer `18446744073709551615`",
                                             "floating point `1.5`",
                                             "floating point `2.0`",
                                             "string \"yes\"",
                                             R"(string "a\"b\n")",
                                             "sequence",
                                             "map"};
  ASSERT_EQ(v.array().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(json5::unexpected(v.array()[i]), expected[i]);
  }
}

// Reads only the top-level key "k" (and everything below it).
const json5::ParseOptions ONLY_K{
    [](std::size_t depth, std::string_view key) { return depth > 0 || key == "k"; }};

// The error text of a reading, or "" when it succeeds.
std::string fault_of(const std::string& text, const json5::ParseOptions& options) {
  // Reading with strict_json only, so fault texts compare the same grammar with and without
  // options.
  try {
    json5::parse(text, Grammar::strict_json, options);
    return "";
  } catch (const json5::ParseError& e) {
    return e.what();
  }
}

// Under ONLY_K only "k" is kept at the top level. Refused members must still be well formed, but
// values that a full reading would refuse, such as 1e400 and lone surrogates, come out as null.
TEST(RefusedMembers, AreCheckedForSyntaxOnlyAndReadAsNull) {
  struct Case {
    std::string text;
    std::string expected_dump;
  };
  const Case cases[] = {
      {R"({"x": 1e400, "k": 1})", R"({"x":null,"k":1})"},
      {R"({"x": "\ud800", "k": "\u00e9"})", R"({"x":null,"k":"é"})"},
      {"{\"x\": [\"\\udc00\\ud800\u00e9\",\n {\"a\": 1e999}], \"k\": {\"z\": 2}}",
       R"({"x":null,"k":{"z":2}})"},
  };
  for (const Case& c : cases) {
    // Converting to JSON shows the refused members as null while keeping their place among the
    // keys.
    EXPECT_EQ(json5::to_json(json5::parse(c.text, Grammar::strict_json, ONLY_K)).dump(),
              c.expected_dump)
        << c.text;
  }
}

// Kept members are read in full, and a syntax fault anywhere fails as it does without options.
TEST(RefusedMembers, OtherwiseFailAsAPlainReading) {
  for (const std::string& text : std::vector<std::string>{
           R"({"k": {"x": "\ud800"}})",
           R"([{"x": 1e400}])",
           R"({"x": 1, "y": 01, "z": 2})",
           R"({"x": [1,], "k": 1})",
           "{\"x\": \"\xff\"}",
           "{\"x\": " + std::string(600, '[') + std::string(600, ']') + "}",
       }) {
    // Every text must fail without options, and the same message with ONLY_K shows that refusing a
    // member hides no fault. Values under "k" or inside a top-level array are read in full, and
    // syntax faults, invalid UTF-8 and 600 levels of nesting are found even in refused members.
    const std::string fault = fault_of(text, {});
    EXPECT_NE(fault, "") << text;
    EXPECT_EQ(fault_of(text, ONLY_K), fault) << text;
  }
}

}  // namespace
