/*
 * Checks check_toml, which scans TOML text and throws Error where nesting passes max_depth, naming
 * the line and column. The root table counts as level 1. Arrays, table headers and dotted keys all
 * count toward the depth. Other faults in the text pass without a complaint.
 */
#include "utils/nesting.hpp"

#include <string>

#include <gtest/gtest.h>

#include "utils/error.hpp"

namespace fennowick::utils::nesting {
namespace {

// `count` segments "a.a.a..." of a dotted key.
std::string dotted(std::size_t count) {
  // A count of 0 or 1 both give a; dotted(3) gives a.a.a.
  std::string key = "a";
  for (std::size_t i = 1; i < count; ++i)
    key += ".a";
  return key;
}

std::string arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

struct TomlCase {
  std::string name;
  std::string text;
  std::string message;  // empty: no complaint
};

// Prints only the name, so a failed case does not print a text of 200000 characters.
void PrintTo(const TomlCase& c, std::ostream* os) {
  *os << c.name;
}

class CheckToml : public testing::TestWithParam<TomlCase> {};

// A throw of a type other than Error escapes and fails the test.
TEST_P(CheckToml, ComplainsOnlyAboutNesting) {
  try {
    check_toml(GetParam().text);
    EXPECT_EQ(GetParam().message, "") << "no complaint";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

// Each column points at the token that reaches level 129. After a =, the 128th [ stands at column
// 132. In the header, the 128th segment starts at column 2 × 128 = 256, and in a bare dotted key
// at column 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckToml,
    testing::Values(TomlCase{"ArraysAtTheLimit", "a = " + arrays(max_depth - 1) + "\n", ""},
                    TomlCase{"ArraysPastTheLimit", "x = 1\na = " + arrays(max_depth) + "\n",
                             "nesting deeper than 128 levels at line 2 column 132"},
                    TomlCase{"LongHeader", "x = 1\n[" + dotted(100000) + "]\n",
                             "nesting deeper than 128 levels at line 2 column 256"},
                    TomlCase{"LongDottedKey", dotted(100000) + " = 1\n",
                             "nesting deeper than 128 levels at line 1 column 255"},
                    TomlCase{"OtherFaultsAreLeftToTheReader", "a = \nb = 1\nb = 2\n", ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace fennowick::utils::nesting
