/*
 * Checks yamlio::parse, which turns one YAML document into ordered_json. It covers how plain and
 * tagged scalars resolve, that mapping order and anchors survive, which inputs are refused and
 * with what message, and the limits on alias expansion and nesting depth. Each error is a
 * yamlio::Error whose text names the line, the column and the fault.
 */
#include "yamlio/parse.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "yamlio/equal.hpp"

namespace {

using nlohmann::ordered_json;

// One row: a scalar as written after "v: " and the value it must resolve to.
struct ScalarCase {
  std::string yaml;
  ordered_json expected;
};

class PlainScalar : public testing::TestWithParam<ScalarCase> {};

TEST_P(PlainScalar, ResolvesWithTheCoreSchema) {
  // Each scalar is read as the value of key v, so the empty row reads "v: " and must give null.
  ordered_json value = yamlio::parse("v: " + GetParam().yaml)["v"];
  // yamlio::equal makes a float result fail against an int expectation and lets the NaN rows pass.
  EXPECT_TRUE(yamlio::equal(value, GetParam().expected))
      << GetParam().yaml << " gave " << value.dump() << " (" << value.type_name() << ")";
}

const double inf = INFINITY;

// Core schema rules: null, true and false match only in lower, capitalised or upper case, so
// "nULL" and "tRUE" stay strings, as do "yes" and "on". Hex and octal take no sign, so "-0x1F" is
// a string, and "007" is 7. Exponents out of range give infinity or 0.0, and "-.nan" is a string.
// Tags force a kind, so '!!int "12"' gives 12. A comment after a blank is dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, PlainScalar,
    testing::Values(
        ScalarCase{"", nullptr}, ScalarCase{"~", nullptr}, ScalarCase{"null", nullptr},
        ScalarCase{"Null", nullptr}, ScalarCase{"NULL", nullptr}, ScalarCase{"nULL", "nULL"},
        ScalarCase{"true", true}, ScalarCase{"True", true}, ScalarCase{"TRUE", true},
        ScalarCase{"false", false}, ScalarCase{"False", false}, ScalarCase{"FALSE", false},
        ScalarCase{"tRUE", "tRUE"}, ScalarCase{"yes", "yes"}, ScalarCase{"on", "on"},
        ScalarCase{"0", 0}, ScalarCase{"-17", -17}, ScalarCase{"+17", 17}, ScalarCase{"007", 7},
        ScalarCase{"0x1F", 31}, ScalarCase{"0o17", 15}, ScalarCase{"0x", "0x"},
        ScalarCase{"0o8", "0o8"}, ScalarCase{"-0x1F", "-0x1F"},
        ScalarCase{"9223372036854775807", INT64_MAX}, ScalarCase{"-9223372036854775808", INT64_MIN},
        ScalarCase{"18446744073709551615", UINT64_MAX},
        ScalarCase{"0xFFFFFFFFFFFFFFFF", UINT64_MAX}, ScalarCase{"1.5", 1.5}, ScalarCase{"1.", 1.0},
        ScalarCase{".5", 0.5}, ScalarCase{"-.5e3", -500.0}, ScalarCase{"1e3", 1000.0},
        ScalarCase{"+1E-2", 0.01}, ScalarCase{"1e999", inf}, ScalarCase{"-1e999", -inf},
        ScalarCase{"1e-999", 0.0}, ScalarCase{".inf", inf}, ScalarCase{"+.Inf", inf},
        ScalarCase{"-.INF", -inf}, ScalarCase{".nan", NAN}, ScalarCase{".NaN", NAN},
        ScalarCase{".NAN", NAN}, ScalarCase{"-.nan", "-.nan"}, ScalarCase{".", "."},
        ScalarCase{"1e", "1e"}, ScalarCase{"1_000", "1_000"}, ScalarCase{"\"true\"", "true"},
        ScalarCase{"'12'", "12"}, ScalarCase{"\"\"", ""}, ScalarCase{"!!str 12", "12"},
        ScalarCase{"!!int \"12\"", 12}, ScalarCase{"!!float 12", 12.0},
        ScalarCase{"!!bool true", true}, ScalarCase{"!!null ~", nullptr}, ScalarCase{"! 12", "12"},
        ScalarCase{"|\n  a\n  b\n", "a\nb\n"}, ScalarCase{">-\n  a\n  b\n", "a b"},
        ScalarCase{"http://x.y/z?q=1#f", "http://x.y/z?q=1#f"},
        ScalarCase{"a b # comment", "a b"}));

TEST(Parse, KeepsMappingOrderAndNesting) {
  ordered_json value = yamlio::parse(
      "zeta: 1\n"
      "alpha:\n"
      "  - x\n"
      "  - {b: 2, a: [1, 2]}\n"
      "mid: &anchor\n"
      "  k: v\n"
      "copy: *anchor\n");
  // The dump is compared as text, so keys keep their written order (zeta before alpha, b before
  // a), and the alias comes out as a full copy of the anchored mapping.
  EXPECT_EQ(value.dump(),
            R"({"zeta":1,"alpha":["x",{"b":2,"a":[1,2]}],"mid":{"k":"v"},"copy":{"k":"v"}})");
}

TEST(Parse, GivesNullForAnEmptyDocumentAndScalarsAtTheTop) {
  // No content, even when there is a comment, gives null. Explicit start and end markers around a
  // scalar give that scalar as the top value.
  EXPECT_TRUE(yamlio::parse("").is_null());
  EXPECT_TRUE(yamlio::parse("# only a comment\n").is_null());
  EXPECT_EQ(yamlio::parse("--- hello\n...\n"), "hello");
}

TEST(Parse, TakesScalarKeysAsTheirText) {
  // Keys that would resolve to an integer or a boolean keep their source text, and a quoted key
  // loses its quotes.
  ordered_json value = yamlio::parse("1: a\ntrue: b\n\"q\": c\n");
  EXPECT_EQ(value.dump(), R"({"1":"a","true":"b","q":"c"})");
}

TEST(Parse, HandlesManyKeysInOneMapping) {
  std::string text;
  for (int i = 0; i < 5000; ++i)
    text += "key" + std::to_string(i) + ": " + std::to_string(i) + "\n";
  ordered_json value = yamlio::parse(text);
  ASSERT_EQ(value.size(), 5000u);
  EXPECT_EQ(value["key4999"], 4999);
  // Repeating key4000 after 5000 distinct keys must still be caught as a duplicate.
  EXPECT_THROW(yamlio::parse(text + "key4000: 1\n"), yamlio::Error);
}

struct ErrorCase {
  std::string yaml;
  std::string message;
};

class ParseError : public testing::TestWithParam<ErrorCase> {};

TEST_P(ParseError, NamesThePositionAndTheFault) {
  try {
    yamlio::parse(GetParam().yaml);
    FAIL() << "no error for " << GetParam().yaml;
  } catch (const yamlio::Error& e) {
    EXPECT_EQ(e.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseError,
    testing::Values(
        ErrorCase{"a: 1\nb: [1, 2\n",
                  "invalid YAML at line 3, column 1: end of sequence flow not found"},
        ErrorCase{"a: 1\na: 2\n", "invalid YAML at line 2, column 1: duplicate mapping key 'a'"},
        ErrorCase{"a: 1\n? [x]\n: 2\n",
                  "invalid YAML at line 2, column 3: a mapping key must be a scalar"},
        ErrorCase{"a: 1\n~: 2\n",
                  "invalid YAML at line 2, column 1: a null mapping key is not supported"},
        ErrorCase{"a: &k x\n*k : 2\n",
                  "invalid YAML at line 2, column 1: an alias as mapping key is not supported"},
        ErrorCase{"a: 1\n---\nb: 2\n",
                  "invalid YAML at line 2, column 1: a second YAML document is not supported"},
        ErrorCase{"a: !custom x\n", "invalid YAML at line 1, column 4: unsupported tag '!custom'"},
        ErrorCase{"a: !!set {x}\n",
                  "invalid YAML at line 1, column 4: unsupported tag 'tag:yaml.org,2002:set'"},
        ErrorCase{"a: !!int 1.5\n", "invalid YAML at line 1, column 4: '1.5' is not a valid !!int"},
        ErrorCase{"a: 18446744073709551616\n",
                  "invalid YAML at line 1, column 4: integer 18446744073709551616 does not fit in "
                  "64 bits"},
        ErrorCase{"a: &x [*x]\n",
                  "invalid YAML at line 1, column 8: an alias inside the node it refers to is not "
                  "supported"},
        ErrorCase{"a: *missing\n",
                  "invalid YAML at line 1, column 4: the referenced anchor is not defined"}));

TEST(Parse, StopsAliasExpansionThatOutgrowsTheText) {
  // a0 holds ten scalars and each later anchor lists the one before it ten times, so a8 would
  // expand to 10^9 scalars from nine short lines.
  std::string text = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i < 9; ++i) {
    std::string prev = "*a" + std::to_string(i - 1);
    text += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [" + prev + ", " + prev +
            ", " + prev + ", " + prev + ", " + prev + ", " + prev + ", " + prev + ", " + prev +
            ", " + prev + ", " + prev + "]\n";
  }
  try {
    yamlio::parse(text);
    FAIL();
  } catch (const yamlio::Error& e) {
    EXPECT_NE(std::string(e.what()).find("aliases expand to more than"), std::string::npos)
        << e.what();
  }
}

// One long anchored string and many aliases to it: small text, huge expansion.
std::string long_string_aliases(std::size_t length, std::size_t aliases) {
  std::string text = "a: &a \"" + std::string(length, 'x') + "\"\nb: [";
  for (std::size_t i = 0; i < aliases; ++i)
    text += i == 0 ? "*a" : ",*a";
  return text + "]\n";
}

TEST(Parse, CountsTheBytesOfAliasedStrings) {
  const std::string text = long_string_aliases(80000, 27000);
  // The text is 161014 bytes (7 + 80000 + 6 + 80999 + 2), so the budget is 4 × 161014 + 100000 =
  // 744056. The ninth alias's '*' is at column 5 + 8 × 3 = 29.
  const std::string budget = std::to_string(4 * text.size() + 100000);
  try {
    yamlio::parse(text);
    FAIL() << "no error";
  } catch (const yamlio::Error& e) {
    // The ninth alias is the one that crosses the budget.
    EXPECT_EQ(
        std::string(e.what()),
        "invalid YAML at line 2, column 29: aliases expand to more than " + budget + " bytes");
  }
}

TEST(Parse, ExpandsAliasesOfLongStringsWithinTheBudget) {
  // Four copies of the 80000-byte string are accepted, so the same shape passes when the aliases
  // are few.
  const ordered_json value = yamlio::parse(long_string_aliases(80000, 4));
  ASSERT_EQ(value["b"].size(), 4u);
  EXPECT_EQ(value["b"][3], std::string(80000, 'x'));
}

// `depth` nested collections around a scalar, in one of four styles.
std::string nested_yaml(const std::string& style, std::size_t depth) {
  // For depth 2 the styles give "[[1]]", "{k: {k: 1}}", "k:\n  k: 1\n" and "-\n  - 1\n", and only
  // the innermost level holds the scalar 1.
  std::string text;
  if (style == "flow sequence") return std::string(depth, '[') + "1" + std::string(depth, ']');
  if (style == "flow mapping") {
    for (std::size_t i = 0; i < depth; ++i)
      text += "{k: ";
    return text + "1" + std::string(depth, '}');
  }
  for (std::size_t i = 0; i < depth; ++i) {
    text += std::string(2 * i, ' ') + (style == "block mapping" ? "k:" : "-");
    text += i + 1 == depth ? " 1\n" : "\n";
  }
  return text;
}

class Nesting : public testing::TestWithParam<std::string> {};

TEST_P(Nesting, AcceptsTheLimitAndNamesTheLineBeyondIt) {
  // Exactly max_depth levels parse.
  EXPECT_NO_THROW(yamlio::parse(nested_yaml(GetParam(), yamlio::max_depth)));
  try {
    yamlio::parse(nested_yaml(GetParam(), yamlio::max_depth + 1));
    FAIL() << "no error";
  } catch (const yamlio::Error& e) {
    const std::string line = GetParam().starts_with("block") ? "line 129," : "line 1,";
    const std::string message = e.what();
    EXPECT_NE(message.find(line), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with(": nesting deeper than 128 levels")) << message;
  }
}

TEST_P(Nesting, RefusesVeryDeepInputWithoutCrashing) {
  // Past the depth where the underlying reader gives up on its own; block text grows with the
  // square of its depth, so it stays shallower.
  const std::size_t depth = GetParam().starts_with("block") ? 1000 : 100000;
  try {
    yamlio::parse(nested_yaml(GetParam(), depth));
    FAIL() << "no error";
  } catch (const yamlio::Error& e) {
    EXPECT_TRUE(std::string(e.what()).ends_with(": nesting deeper than 128 levels")) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Styles, Nesting,
                         testing::Values("block mapping", "block sequence", "flow sequence",
                                         "flow mapping"),
                         [](const auto& info) {
                           // gtest parameter names allow only letters, digits and underscores, so
                           // the space in each style name is replaced.
                           std::string name = info.param;
                           name[name.find(' ')] = '_';
                           return name;
                         });

TEST(Parse, RejectsUnclosedDeepNestingWithoutCrashing) {
  // An unclosed run of 100000 brackets must end in yamlio::Error, not a crash.
  EXPECT_THROW(yamlio::parse(std::string(100000, '[')), yamlio::Error);
}

}  // namespace
