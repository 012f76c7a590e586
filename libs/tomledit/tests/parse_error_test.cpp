// Faults are reported with their line, their column in characters, and what is wrong.
#include <gtest/gtest.h>

#include <string>

#include <tomledit/document.hpp>

namespace tomledit {
namespace {

struct Fault {
  std::string text;
  std::size_t line;
  std::size_t column;
  const char* fault;
};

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
      EXPECT_EQ(std::string(error.what()), "line " + std::to_string(expected.line) + ", column " +
                                               std::to_string(expected.column) + ": " +
                                               expected.fault);
    }
  }
}

std::string nested(const std::string& open, const std::string& close, int depth) {
  std::string text = "k = ";
  for (int i = 0; i < depth; ++i)
    text += open;
  text += "1";
  for (int i = 0; i < depth; ++i)
    text += close;
  return text + "\n";
}

TEST(ParseError, BoundsNesting) {
  const std::string too_deep =
      "arrays and inline tables are nested deeper than " + std::to_string(max_nesting) + " levels";
  for (auto [open, close] : {std::pair{"[", "]"}, std::pair{"{a=", "}"}}) {
    SCOPED_TRACE(open);
    EXPECT_NO_THROW(Document::parse(nested(open, close, max_nesting)));
    for (int depth : {max_nesting + 1, 100000}) {
      try {
        Document::parse(nested(open, close, depth));
        ADD_FAILURE() << "accepted depth " << depth;
      } catch (const ParseError& error) {
        EXPECT_EQ(error.fault(), too_deep);
      }
    }
  }
}

}  // namespace
}  // namespace tomledit
