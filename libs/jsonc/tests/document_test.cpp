/*
 * Tests jsonc::Document end to end: parse errors with their exact messages and positions, the
 * nesting limit, lossless printing, lookup of root properties, and edits by set_property_text,
 * set_property and remove_property. Each edit test compares the whole printout with an expected
 * text, and the parameterized ones also re-parse the result to check it prints back unchanged.
 * Refused edits must leave the printout as it was. render_pretty is tested last on its own.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <jsonc/document.hpp>
#include <jsonc/render.hpp>

namespace {

using jsonc::Document;

// One rejected text and the full what() message expected for it, fault and position together.
struct ErrorCase {
  std::string text;
  std::string message;
};

// Printing at most 40 bytes keeps the parameter output short for the 100000-bracket case.
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.text.substr(0, 40));
}

class ParseFailure : public testing::TestWithParam<ErrorCase> {};

TEST_P(ParseFailure, GivesOneMessageWithThePosition) {
  try {
    Document::parse(GetParam().text);
    // Reached only if parse returned, that is, if the text was accepted.
    ADD_FAILURE() << "accepted";
  } catch (const jsonc::ParseError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

// Columns are 1-based: in {"a": 1 "b": 2} the quote of "b" is at offset 8, column 9. For 100000
// '[' the error comes at the 129th bracket, column 129. In the last case '3' is column 19 when
// U+2028 and U+2029 each count as one column.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFailure,
    testing::Values(
        ErrorCase{R"({"a": 1 "b": 2})", "expected ',' or '}' at line 1 column 9"},
        ErrorCase{"{\n  \"a\" 1}", "expected ':' at line 2 column 7"},
        ErrorCase{"{'a': 1}", "expected a property name at line 1 column 2"},
        ErrorCase{"[1,,]", "expected a value at line 1 column 4"},
        ErrorCase{"[1", "unexpected end of input, expected ',' or ']' at line 1 column 2"},
        ErrorCase{"{} []", "trailing characters at line 1 column 4"},
        ErrorCase{"{} /* open", "unterminated comment at line 1 column 4"},
        ErrorCase{"{\"a\": tru}", "expected a value at line 1 column 7"},
        ErrorCase{"{\"a\": \"\\x\"}", "invalid escape at line 1 column 8"},
        ErrorCase{"[\n 01]", "leading zeros are not allowed at line 2 column 2"},
        ErrorCase{"[-]", "expected a digit at line 1 column 3"},
        ErrorCase{std::string(100000, '['), "nesting deeper than 128 levels at line 1 column 129"},
        ErrorCase{std::string(129, '[') + std::string(129, ']'),
                  "nesting deeper than 128 levels at line 1 column 129"},
        // U+2028 and U+2029 end a line comment, as in JSON5 text
        ErrorCase{"{\n// x\u2029y\n}", "expected a property name at line 2 column 6"},
        ErrorCase{"[1 // x\u2028, 2 // y\u2029 3]", "expected ',' or ']' at line 1 column 19"}));

// Exactly max_depth brackets, 128 per the messages above, parse and print back; one more is the
// failing case above.
TEST(Document, AcceptsTheNestingLimit) {
  const std::string deepest =
      std::string(jsonc::max_depth, '[') + std::string(jsonc::max_depth, ']');
  EXPECT_EQ(Document::parse(deepest).print(), deepest);
}

TEST(Document, EndsLineCommentsAtEveryLineTerminator) {
  // For each terminator the text must print back, the comment must not swallow the next property,
  // and the comment after "b" must still end where it did once "c" is appended, which re-parsing
  // checks.
  for (const std::string terminator : {"\n", "\r", "\r\n", "\u2028", "\u2029"}) {
    const std::string text =
        "{\"a\": 1 // note" + terminator + ", \"b\": 2 // end" + terminator + "}";
    SCOPED_TRACE(testing::PrintToString(terminator));
    Document doc = Document::parse(text);
    EXPECT_EQ(doc.print(), text);
    ASSERT_NE(doc.find_property("b"), nullptr);
    doc.set_property_text("c", "3");
    const Document edited = Document::parse(doc.print());
    ASSERT_NE(edited.find_property("c"), nullptr);
    EXPECT_EQ(edited.find_property("c")->value.token, "3");
    EXPECT_NE(edited.print().find("// end" + terminator), std::string::npos) << edited.print();
  }
}

TEST(Document, FindsRootPropertiesByDecodedName) {
  const Document doc = Document::parse(R"({"a\u0062": 1, "c": [2], "ab": 3})");
  const jsonc::Element* ab = doc.find_property("ab");
  ASSERT_NE(ab, nullptr);
  EXPECT_EQ(ab->value.token, "3");  // the last of a repeated name
  ASSERT_NE(doc.find_property("c"), nullptr);
  EXPECT_EQ(doc.find_property("c")->value.kind, jsonc::Kind::array);
  EXPECT_EQ(doc.find_property("x"), nullptr);
  // Lookup on a non-object root gives nullptr instead of throwing, unlike the edits below.
  EXPECT_EQ(Document::parse("[1]").find_property("a"), nullptr);
}

TEST(Document, AcceptsATextWithoutValue) {
  // A text of only trivia parses with no root and prints back as it was.
  const Document doc = Document::parse("// nothing here\n");
  EXPECT_EQ(doc.root(), nullptr);
  EXPECT_EQ(doc.print(), "// nothing here\n");
}

// text is parsed, name is set to value_text or removed, and expected is the whole printout after
// the edit.
struct EditCase {
  std::string text;
  std::string name;
  std::string value_text;
  std::string expected;
};

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.text.substr(0, 40)) << " set " << c.name;
}

class SetProperty : public testing::TestWithParam<EditCase> {};

TEST_P(SetProperty, EditsOnlyWhatItMust) {
  const EditCase& c = GetParam();
  Document doc = Document::parse(c.text);
  doc.set_property_text(c.name, c.value_text);
  const std::string printed = doc.print();
  EXPECT_EQ(printed, c.expected);
  // Re-parsing the result makes an edit that prints invalid JSONC fail here.
  EXPECT_EQ(Document::parse(printed).print(), printed);
}

// The first case passes value text with spaces around it and gets it back without them. Appending
// adds a comma after the last value, before any comment that follows it; an existing trailing
// comma gets no new one; a closing brace on the last value's line stays there; CRLF is reused; and
// in "{ // none yet\n}" the comment ends up after the new value. A name holding a quote is escaped
// in the new key.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetProperty,
    testing::Values(
        // replacing keeps the key text and every comment around the value
        EditCase{"{\n  // servers\n  \"mcpServers\" : /* v */ {\"old\": 1}, // trailing\n"
                 "  \"other\": true\n}\n",
                 "mcpServers", " {\"new\": 2} ",
                 "{\n  // servers\n  \"mcpServers\" : /* v */ {\"new\": 2}, // trailing\n"
                 "  \"other\": true\n}\n"},
        EditCase{R"({"\u0061": 1})", "a", "[5]", R"({"\u0061": [5]})"},
        EditCase{R"({"a": 1, "a": 2})", "a", "3", R"({"a": 1, "a": 3})"},
        // appending follows the last property's line and indentation
        EditCase{"{\n    \"a\": 1\n}", "b", "2", "{\n    \"a\": 1,\n    \"b\": 2\n}"},
        EditCase{"{\n  \"a\": 1 // note\n}", "b", "2", "{\n  \"a\": 1, // note\n  \"b\": 2\n}"},
        EditCase{"{\n  \"a\": 1,\n}", "b", "2", "{\n  \"a\": 1,\n  \"b\": 2\n}"},
        EditCase{"{\n  \"a\": 1 /* x\n  y */\n}", "b", "2",
                 "{\n  \"a\": 1, /* x\n  y */\n  \"b\": 2\n}"},
        EditCase{"{\n  \"a\": 1}", "b", "2", "{\n  \"a\": 1,\n  \"b\": 2}"},
        EditCase{"{\r\n  \"a\": 1\r\n}\r\n", "b", "2", "{\r\n  \"a\": 1,\r\n  \"b\": 2\r\n}\r\n"},
        EditCase{R"({"a": 1})", "b", "true", R"({"a": 1, "b": true})"},
        EditCase{R"({"a": 1, })", "b", "true", R"({"a": 1, "b": true })"},
        EditCase{"{\"a\": 1 // c\n}", "b", "2", "{\"a\": 1, \"b\": 2 // c\n}"},
        // a first property goes on its own line, two spaces past the object's line
        EditCase{"{}", "b", "2", "{\n  \"b\": 2\n}"},
        EditCase{"// top\n  { }", "b", "2", "// top\n  {\n    \"b\": 2\n  }"},
        EditCase{"{ // none yet\n}", "b", "2", "{\n  \"b\": 2 // none yet\n}"},
        EditCase{"{}", "quote\"d", "2", "{\n  \"quote\\\"d\": 2\n}"}));

// Setting an existing name replaces it in place, so "a" keeps its first position and takes the
// value 3.
TEST(Document, AppendsSeveralPropertiesInOrder) {
  Document doc = Document::parse("{}");
  doc.set_property_text("a", "1");
  doc.set_property_text("b", "2");
  doc.set_property_text("a", "3");
  EXPECT_EQ(doc.print(), "{\n  \"a\": 3,\n  \"b\": 2\n}");
}

// The rendered value's later lines take the property's indentation plus two spaces per level and
// the document's CRLF; an empty object stays {} on one line.
TEST(Document, SetsJsonValuesAsPrettyTextAtThePropertyIndentation) {
  Document doc = Document::parse("{\r\n  \"keep\": 1, // kept\r\n  \"s\": 0\r\n}");
  doc.set_property("s", nlohmann::ordered_json::parse(R"({"x": [1, "y"]})"));
  doc.set_property("t", nlohmann::ordered_json::object());
  EXPECT_EQ(doc.print(),
            "{\r\n  \"keep\": 1, // kept\r\n  \"s\": {\r\n    \"x\": [\r\n      1,\r\n"
            "      \"y\"\r\n    ]\r\n  },\r\n  \"t\": {}\r\n}");
}

class RemoveProperty : public testing::TestWithParam<EditCase> {};

// `value_text` is unused: the case names the property to remove.
TEST_P(RemoveProperty, TakesOnlyThePropertysOwnText) {
  const EditCase& c = GetParam();
  Document doc = Document::parse(c.text);
  // remove_property returns true when it removed a property.
  EXPECT_TRUE(doc.remove_property(c.name));
  const std::string printed = doc.print();
  EXPECT_EQ(printed, c.expected);
  EXPECT_EQ(Document::parse(printed).print(), printed);
}

// Removing the last property drops the comma before it unless the property had its own, as b in
// {"a": 1, "b": 2, } leaves {"a": 1, }. A comment leading into the removed property goes with it:
// "// about a" goes with a while "// header" on the brace's line stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveProperty,
    testing::Values(EditCase{"{\"a\": 1, \"b\": 2}", "a", "", "{\"b\": 2}"},
                    EditCase{"{\"a\": 1, \"b\": 2, \"c\": 3}", "b", "", "{\"a\": 1, \"c\": 3}"},
                    EditCase{"{\"a\": 1, \"b\": 2}", "b", "", "{\"a\": 1}"},
                    EditCase{"{\"a\": 1, \"b\": 2, }", "b", "", "{\"a\": 1, }"},
                    EditCase{"{\"a\": 1}", "a", "", "{}"},
                    EditCase{"{\n  \"a\": 1\n}\n", "a", "", "{\n}\n"},
                    // a comment after the previous comma is the previous property's; one after the
                    // removed property's comma goes with it
                    EditCase{"{\n  \"a\": 1, // note a\n  \"b\": 2, // note b\n  \"c\": 3\n}", "b",
                             "", "{\n  \"a\": 1, // note a\n  \"c\": 3\n}"},
                    EditCase{"{\n  \"a\": 1, // note a\n  \"b\": 2 // note b\n}", "b", "",
                             "{\n  \"a\": 1 // note a\n}"},
                    EditCase{"{\n  \"a\": 1, // note a\n  \"b\": 2, // note b\n}", "b", "",
                             "{\n  \"a\": 1, // note a\n}"},
                    EditCase{"{ // header\n  // about a\n  \"a\": 1,\n  \"b\": 2\n}", "a", "",
                             "{ // header\n  \"b\": 2\n}"},
                    EditCase{"{\r\n  \"a\": 1,\r\n  \"b\": 2\r\n}\r\n", "b", "",
                             "{\r\n  \"a\": 1\r\n}\r\n"},
                    // of a repeated name the last goes, as the last is the one set
                    EditCase{"{\"a\": 1, \"a\": 2}", "a", "", "{\"a\": 1}"}));

TEST(Document, RemovesNothingWhereThereIsNoSuchProperty) {
  Document doc = Document::parse("{\"a\": 1}");
  EXPECT_FALSE(doc.remove_property("b"));
  EXPECT_EQ(doc.print(), "{\"a\": 1}");
  Document list = Document::parse("[1]");
  // A missing name in an object returns false, but a non-object root throws.
  EXPECT_THROW(list.remove_property("a"), jsonc::Error);
}

TEST(Document, RefusesEditsWithoutRootObject) {
  // Empty, comment-only, array and string roots all refuse set_property_text and keep their text.
  for (const std::string text : {"", "// only\n", "[1]", "\"s\""}) {
    Document doc = Document::parse(text);
    EXPECT_THROW(doc.set_property_text("a", "1"), jsonc::Error) << text;
    EXPECT_EQ(doc.print(), text);
  }
}

TEST(Document, RejectsValueTextThatIsNotOneValue) {
  Document doc = Document::parse("{\"a\": 1}");
  // Empty or blank text, two values, a comment before or after the value, and an unclosed brace
  // each throw ParseError, and none of them changes the document.
  for (const std::string value : {"", "  ", "1 2", "/* c */ 1", "{", "1 // c"}) {
    EXPECT_THROW(doc.set_property_text("a", value), jsonc::ParseError) << value;
  }
  EXPECT_EQ(doc.print(), "{\"a\": 1}");
}

// `depth` arrays nested around `inner`.
nlohmann::ordered_json nested(std::size_t depth, nlohmann::ordered_json inner) {
  // nested(2, {}) gives [[{}]]; a depth of 0 returns inner as it is.
  for (std::size_t i = 0; i < depth; ++i)
    inner = nlohmann::ordered_json::array({std::move(inner)});
  return inner;
}

// A value set_property must refuse, with the part of the message after the "cannot set property"
// prefix.
struct RefusedValue {
  std::string name;
  nlohmann::ordered_json value;
  std::string message;
};

void PrintTo(const RefusedValue& c, std::ostream* os) {
  *os << c.name;
}

class SetPropertyRefusal : public testing::TestWithParam<RefusedValue> {};

TEST_P(SetPropertyRefusal, LeavesTheDocumentUnchanged) {
  const std::string text = "{\n  \"a\": 1\n}\n";
  Document doc = Document::parse(text);
  // Replacing "a" and appending "new" must both throw with the same message and leave the printout
  // untouched.
  for (const std::string name : {"a", "new"}) {
    try {
      doc.set_property(name, GetParam().value);
      ADD_FAILURE() << "set " << name;
    } catch (const jsonc::Error& e) {
      EXPECT_EQ(std::string(e.what()),
                "cannot set property \"" + name + "\": " + GetParam().message);
    }
    EXPECT_EQ(doc.print(), text);
  }
}

// TooDeep is 127 arrays around an object, 128 levels, which under the root object makes 129, one
// past the limit. The last argument names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetPropertyRefusal,
    testing::Values(
        RefusedValue{"NaN", NAN, "NaN has no JSON form"},
        RefusedValue{"Infinity", INFINITY, "Infinity has no JSON form"},
        RefusedValue{"NegativeInfinity", {{"x", {1, -INFINITY}}}, "-Infinity has no JSON form"},
        RefusedValue{"TooDeep", nested(jsonc::max_depth - 1, nlohmann::ordered_json::object()),
                     "nesting deeper than 128 levels"}),
    [](const auto& info) { return info.param.name; });

TEST(Document, RefusesFarTooDeepValuesWithoutCrashing) {
  // Built in place: copying a value this deep would itself exhaust the stack.
  nlohmann::ordered_json value = nlohmann::ordered_json::array();
  nlohmann::ordered_json* inner = &value;
  for (int i = 0; i < 100000; ++i) {
    inner->push_back(nlohmann::ordered_json::array());
    inner = &inner->back();
  }
  Document doc = Document::parse("{}");
  // Passes only if set_property throws Error and the process survives, with {} left as it was.
  EXPECT_THROW(doc.set_property("deep", value), jsonc::Error);
  EXPECT_EQ(doc.print(), "{}");
}

TEST(Document, SetsValuesUpToTheNestingLimit) {
  Document doc = Document::parse("{}");
  // The root object is the first level, so a property's value may nest one level less.
  doc.set_property("json", nested(jsonc::max_depth - 2, nlohmann::ordered_json::array()));
  // 127 brackets under the root's one level make 128 and are accepted; 128 brackets make 129 and
  // are refused.
  const std::size_t inner = jsonc::max_depth - 1;
  doc.set_property_text("text", std::string(inner, '[') + std::string(inner, ']'));
  EXPECT_NO_THROW(Document::parse(doc.print()));
  const std::string text = doc.print();
  EXPECT_THROW(
      doc.set_property_text("more", std::string(inner + 1, '[') + std::string(inner + 1, ']')),
      jsonc::Error);
  EXPECT_EQ(doc.print(), text);
}

TEST(RenderPretty, IndentsEveryLineAfterTheFirst) {
  // "x\ny" keeps its escaped \n, so only dump's own line breaks take the indent.
  const auto value = nlohmann::ordered_json::parse(R"({"b": [1, "x\ny"], "a": {}, "c": []})");
  EXPECT_EQ(
      jsonc::render_pretty(value, "  "),
      "{\n    \"b\": [\n      1,\n      \"x\\ny\"\n    ],\n    \"a\": {},\n    \"c\": []\n  }");
  // A scalar renders on one line, so the indent never appears.
  EXPECT_EQ(jsonc::render_pretty(nlohmann::ordered_json(1.5), "    "), "1.5");
}

}  // namespace
