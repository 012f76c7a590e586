// Faults are reported with their line, their column in characters, and what is wrong.
#include <string>

#include <gtest/gtest.h>
#include <tomledit/document.hpp>

namespace tomledit {
namespace {

// Expected position is 1-based line and column; column counts characters, not bytes.
struct Fault {
  std::string text;
  std::size_t line;
  std::size_t column;
  const char* fault;
};

// In the escape case "k = \"é\\q\"" the backslash is character 7 though byte 8, since é takes two
// bytes; in "b = " at end of line, column 5 is just past the text; for "[t]" twice, column 2 is
// the key inside the bracket.
const Fault faults[] = {
    {"a = 1\nb = \n", 2, 5, "expected a value, found end of line"},
    {"a = 1\na = 2\n", 2, 1, "key `a` is defined twice"},
    {"[t]\n[t]\n", 2, 2, "table `t` is defined twice"},
    {"a.b = 1\n[a.b]\n", 2, 4, "`a.b` is a value, not a table"},
    {"[a.b.c]\n[a]\nb.d = 1\n[a.b]\n", 4, 4, "`a.b` was defined with dotted keys already"},
    {"a = {}\n[a.x]\n", 2, 2, "`a` is an inline table and cannot be extended"},
    {"k = \"\xC3\xA9\\q\"\n", 1, 7, "invalid escape sequence: backslash followed by `q`"},
    {"k = \"open\n", 1, 5, "string is not closed before the end of the line"},
    {"k = 1 2\n", 1, 7, "expected the end of the line after a value, found `2`"},
    {"k = 9223372036854775808\n", 1, 5, "integer 9223372036854775808 does not fit in 64 bits"},
    {"k = -1_8e30_8\n", 1, 5, "float -1_8e30_8 is too large for a double"},
    {"k = 0.000_1e313\n", 1, 5, "float 0.000_1e313 is too large for a double"},
    {"k = 5e99999999999999999999\n", 1, 5,
     "float 5e99999999999999999999 is too large for a double"},
    {"k = 2023-02-29\n", 1, 13, "day 29 is out of range"},
    {"k = { a = 1,\n}\n", 1, 13, "line breaks are not allowed in an inline table"},
    {"k = \"\xFF\"\n", 1, 6, "invalid UTF-8"},
    {"k = [1,\n2\n", 1, 5, "array is not closed"},
    {"a\n", 1, 2, "expected `=` after the key, found end of line"},
};

TEST(ParseError, NamesLineColumnAndFault) {
  for (const Fault& expected : faults) {
    SCOPED_TRACE(expected.text);
    try {
      Document::parse(expected.text);
      ADD_FAILURE() << "accepted";
    } catch (const ParseError& error) {
      EXPECT_EQ(error.fault(), expected.fault);
      EXPECT_EQ(error.line(), expected.line);
      EXPECT_EQ(error.column(), expected.column);
      // what() must be exactly "line L, column C: " followed by fault().
      EXPECT_EQ(std::string(error.what()), "line " + std::to_string(expected.line) + ", column " +
                                               std::to_string(expected.column) + ": " +
                                               expected.fault);
    }
  }
}

// For example nested("[", "]", 2) gives "k = [[1]]\n".
std::string nested(const std::string& open, const std::string& close, std::size_t depth) {
  std::string text = "k = ";
  for (std::size_t i = 0; i < depth; ++i)
    text += open;
  text += "1";
  for (std::size_t i = 0; i < depth; ++i)
    text += close;
  return text + "\n";
}

// `count` segments "a.a.a..." of a dotted key.
std::string dotted(std::size_t count) {
  // For example dotted(3) is "a.a.a"; dotted(1) is "a".
  std::string key = "a";
  for (std::size_t i = 1; i < count; ++i)
    key += ".a";
  return key;
}

const std::string too_deep = "nesting deeper than " + std::to_string(max_depth) + " levels";

TEST(ParseError, BoundsNesting) {
  // The root table is the first level, so a top-level key's value nests one level less.
  struct Style {
    const char* open;
    const char* close;
    std::size_t deepest;  // repetitions that still fit
  };
  // "[{a=" opens an array and a table per repetition, two levels, so only (max_depth - 1) / 2
  // repetitions fit, rounded down.
  for (const Style style : {Style{"[", "]", max_depth - 1}, Style{"{a=", "}", max_depth - 1},
                            Style{"[{a=", "}]", (max_depth - 1) / 2}}) {
    const auto [open, close, deepest] = style;
    SCOPED_TRACE(open);
    EXPECT_NO_THROW(Document::parse(nested(open, close, deepest)));
    EXPECT_THROW(Document::parse(nested(open, close, deepest + 1)), ParseError);
    // Even at 100000 levels parsing must end with the depth fault, not any other fault.
    for (std::size_t depth : {max_depth, std::size_t{100000}}) {
      try {
        Document::parse(nested(open, close, depth));
        ADD_FAILURE() << "accepted depth " << depth;
      } catch (const ParseError& error) {
        EXPECT_EQ(error.fault(), too_deep);
      }
    }
  }
}

struct DepthCase {
  std::string name;
  std::string text;
  bool accepted;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const DepthCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyNesting : public testing::TestWithParam<DepthCase> {};

TEST_P(KeyNesting, CountsEveryTableAndArrayLevel) {
  try {
    // Any rejection must be the depth fault, so a case cannot pass by failing for another reason.
    Document::parse(GetParam().text);
    EXPECT_TRUE(GetParam().accepted) << "accepted";
  } catch (const ParseError& error) {
    EXPECT_FALSE(GetParam().accepted) << error.what();
    EXPECT_EQ(error.fault(), too_deep);
  }
}

// Counting with the root as level 1: [dotted(n)] adds n tables; a scalar adds no level but an
// array or inline table adds one; [[dotted(n)]] adds n - 1 tables plus the array and its table
// element, so n = max_depth - 2 is just at the limit; in the inline case, root, k's table and
// max_depth - 1 tables make max_depth + 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyNesting,
    testing::Values(
        DepthCase{"HeaderAtTheLimit", "[" + dotted(max_depth - 1) + "]\nx = 1\n", true},
        DepthCase{"HeaderPastTheLimit", "[" + dotted(max_depth) + "]\n", false},
        DepthCase{"DottedKeyHoldingAScalar", dotted(max_depth) + " = 1\n", true},
        DepthCase{"DottedKeyHoldingAnArray", dotted(max_depth) + " = []\n", false},
        DepthCase{"ArrayUnderAHeader", "[" + dotted(max_depth - 2) + "]\nx = [1]\n", true},
        DepthCase{"NestedArrayUnderAHeader", "[" + dotted(max_depth - 2) + "]\nx = [[1]]\n", false},
        DepthCase{"ArrayOfTablesAtTheLimit", "[[" + dotted(max_depth - 2) + "]]\n", true},
        DepthCase{"ArrayOfTablesPastTheLimit", "[[" + dotted(max_depth - 1) + "]]\n", false},
        DepthCase{"DottedKeyInAnInlineTable", "k = {" + dotted(max_depth - 1) + " = {}}\n", false},
        DepthCase{"VeryLongHeader", "[" + dotted(100000) + "]\n", false}),
    [](const auto& info) { return info.param.name; });

TEST(ParseError, NamesTheKeyThatNestsTooDeep) {
  try {
    Document::parse("x = 1\n[" + dotted(max_depth) + "]\n");
    FAIL() << "accepted";
  } catch (const ParseError& error) {
    EXPECT_EQ(error.fault(), too_deep);
    EXPECT_EQ(error.line(), 2u);
    // "[" takes column 1 and each "a." two more, so the crossing segment, the max_depth-th 'a',
    // sits at column 1 + 2 * (max_depth - 1) + 1 = 2 * max_depth.
    EXPECT_EQ(error.column(), 2u * max_depth);  // the last segment
  }
}

}  // namespace
}  // namespace tomledit
