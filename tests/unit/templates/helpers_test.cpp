/*
 * Tests the text functions and Handlebars helpers that `register_helpers` adds: case conversion,
 * text form, the ifEq and ifDefined blocks, and json, toml, toml-inline, yaml and snake-case
 * output. Every template is rendered through one shared engine, with its data given as JSON text.
 * Parametrized suites pair input and data with the expected output or error text. Each named case
 * becomes its own test.
 */
#include "templates/helpers.hpp"

#include <string>

#include <gtest/gtest.h>
#include <handlebars/error.hpp>
#include <nlohmann/json.hpp>
#include <toml++/toml.h>

namespace fennowick::templates::helpers {
namespace {

hbs::Engine helper_engine() {
  hbs::Engine engine;
  register_helpers(engine);
  return engine;
}

// The engine is made on the first call and reused by every case, so only the data is parsed anew
// each time.
std::string render(const std::string& text, const char* data) {
  static const hbs::Engine engine = helper_engine();
  return engine.render_inline(text, Json::parse(data));
}

struct SnakeCaseCase {
  const char* input;
  const char* expected;
};

class SnakeCase : public ::testing::TestWithParam<SnakeCaseCase> {};

TEST_P(SnakeCase, ConvertsTheWholeText) {
  EXPECT_EQ(snake_case(GetParam().input), GetParam().expected);
}

// Capital runs split before their last letter when a lowercase letter follows (XMLRequestBody to
// xml_request_body). Digits stay with what precedes them, but a capital after a digit starts a new
// word. Spaces, hyphens and repeated underscores collapse to one underscore, and leading or
// trailing ones are dropped. Dots and tabs are kept, and a byte that is not valid UTF-8 passes
// through unchanged without causing a split.
INSTANTIATE_TEST_SUITE_P(
    SnakeCaseExamples, SnakeCase,
    ::testing::Values(
        SnakeCaseCase{"JSONValue", "json_value"}, SnakeCaseCase{"my-skill name", "my_skill_name"},
        SnakeCaseCase{"getJSON2Response", "get_json2_response"},
        SnakeCaseCase{"XMLRequestBody", "xml_request_body"}, SnakeCaseCase{"AbcDEF", "abc_def"},
        SnakeCaseCase{"2FA", "2_fa"}, SnakeCaseCase{"  Foo--Bar__baz  ", "foo_bar_baz"},
        SnakeCaseCase{"__init__", "init"}, SnakeCaseCase{"my.skill", "my.skill"},
        SnakeCaseCase{"a\tB c", "a\tb_c"}, SnakeCaseCase{"", ""},
        // Unicode case properties, including the Other_* ranges.
        SnakeCaseCase{"ÜberCool", "über_cool"}, SnakeCaseCase{"\u216BRoman", "\u217B_roman"},
        SnakeCaseCase{"\u00AAB", "\u00AA_b"}, SnakeCaseCase{"\u0130x", "i\u0307x"},
        SnakeCaseCase{"A\xFF"
                      "B",
                      "a\xFF"
                      "b"}));

// Characters outside ASCII are lowered too, and one of them lowers to two code points, so the
// result can be longer than the input.
TEST(HelperText, LowerCaseUsesTheFullMapping) {
  EXPECT_EQ(to_lower("ÀÉ\u0130Σ-Key_1"), "àéi\u0307σ-key_1");
}

// Null becomes empty text, arrays list their items' text forms inside brackets, joined by a comma
// and space, and any object becomes [object]. The ifEq cases below agree with this form.
TEST(HelperText, TextFormOfEveryType) {
  EXPECT_EQ(text_form(Json::parse(R"([null, true, 1.5, "s", [2], {"a": 1}])")),
            "[, true, 1.5, s, [2], [object]]");
}

struct RenderCase {
  const char* name;
  const char* text;
  const char* data;
  const char* expected;
};

class HelperRendering : public ::testing::TestWithParam<RenderCase> {};

// The case name given by the last argument of INSTANTIATE_TEST_SUITE_P becomes the test name, so
// each row fails on its own.
TEST_P(HelperRendering, WritesExpectedText) {
  EXPECT_EQ(render(GetParam().text, GetParam().data), GetParam().expected);
}

// ifEq compares its parameters by text form, so values of different types can match, such as "1"
// and 1, or null and "".
constexpr const char* IF_EQ = "{{#ifEq a b}}Y{{else}}N{{/ifEq}}";
constexpr const char* IF_DEFINED = "{{#ifDefined a}}Y{{else}}N{{/ifDefined}}";

// A missing parameter counts as empty text: one empty parameter matches, a lone "x" does not, and
// no parameters at all match. ifDefined is true for any value but null or a missing path,
// including false, 0 and empty containers. json writes compact output in source key order,
// unescaped, and ignores extra parameters and hash options. The plain {{s}} next to it shows the
// engine's default HTML escaping. snake-case output is not escaped, and a second parameter is
// ignored.
INSTANTIATE_TEST_SUITE_P(
    HelperCases, HelperRendering,
    ::testing::Values(
        RenderCase{"IfEqStringAndNumber", IF_EQ, R"({"a": "1", "b": 1})", "Y"},
        RenderCase{"IfEqBoolAndString", IF_EQ, R"({"a": true, "b": "true"})", "Y"},
        RenderCase{"IfEqNullAndEmpty", IF_EQ, R"({"a": null, "b": ""})", "Y"},
        RenderCase{"IfEqTwoObjects", IF_EQ, R"({"a": {"x": 1}, "b": {"y": 2}})", "Y"},
        RenderCase{"IfEqArrayAndText", IF_EQ, R"({"a": [1, "x"], "b": "[1, x]"})", "Y"},
        RenderCase{"IfEqDifferent", IF_EQ, R"({"a": "stdio", "b": "http"})", "N"},
        RenderCase{"IfEqOneEmptyParam", "{{#ifEq a}}Y{{else}}N{{/ifEq}}", R"({"a": ""})", "Y"},
        RenderCase{"IfEqOneParam", "{{#ifEq a}}Y{{else}}N{{/ifEq}}", R"({"a": "x"})", "N"},
        RenderCase{"IfEqNoParams", "{{#ifEq}}Y{{else}}N{{/ifEq}}", "{}", "Y"},
        RenderCase{"IfEqNoElse", "{{#ifEq a b}}Y{{/ifEq}}", R"({"a": 1, "b": 2})", ""},
        RenderCase{"IfEqLiteral", R"({{#ifEq type "stdio"}}S{{else}}U{{/ifEq}})",
                   R"({"type": "stdio"})", "S"},
        RenderCase{"IfDefinedFalse", IF_DEFINED, R"({"a": false})", "Y"},
        RenderCase{"IfDefinedEmptyValues",
                   "{{#ifDefined a}}1{{/ifDefined}}{{#ifDefined b}}2{{/"
                   "ifDefined}}{{#ifDefined c}}3{{/ifDefined}}",
                   R"({"a": 0, "b": [], "c": {}})", "123"},
        RenderCase{"IfDefinedNull", IF_DEFINED, R"({"a": null})", "N"},
        RenderCase{"IfDefinedMissing", IF_DEFINED, "{}", "N"},
        RenderCase{"IfDefinedNoParam", "{{#ifDefined}}Y{{else}}N{{/ifDefined}}", "{}", "N"},
        RenderCase{"JsonArray", "{{json a}}", R"({"a": ["a", "b"]})", R"(["a","b"])"},
        RenderCase{"JsonKeepsKeyOrder", "{{json a}}", R"({"a": {"z": 1, "a": {"q": [1, 2]}}})",
                   R"({"z":1,"a":{"q":[1,2]}})"},
        RenderCase{"JsonMissingPath", "{{json nothing}}", "{}", "null"},
        RenderCase{"JsonUnescaped", "{{json s}} {{s}}", R"({"s": "a\"<b>'="})",
                   R"("a\"<b>'=" a&quot;&lt;b&gt;&#x27;&#x3D;)"},
        RenderCase{"JsonExtraParamAndHash", "{{json a b pretty=true}}", R"({"a": [1], "b": 2})",
                   "[1]"},
        RenderCase{"Toml", "{{toml a}}", R"({"a": {"KEY": "v"}})", "KEY = 'v'\n"},
        RenderCase{"TomlInline", "{{toml-inline a}}", R"({"a": {"KEY": "v"}})", "{ KEY = 'v' }"},
        RenderCase{"TomlInlineSeveralKeys", "{{toml-inline a x}}", R"({"a": {"b": 1, "c": 2}})",
                   "{ b = 1\nc = 2 }"},
        RenderCase{"Yaml", "{{yaml a}}", R"({"a": {"z": "s", "a": true}})", "z: s\na: true\n"},
        RenderCase{"SnakeCaseHelper", "{{snake-case a 1}}", R"({"a": "MyName"})", "my_name"},
        RenderCase{"SnakeCaseUnescaped", "{{snake-case a}}", R"({"a": "A&B"})", "a&b"}),
    [](const auto& info) { return std::string(info.param.name); });

// Beyond exact text, the output is parsed back with toml++ to show that the nested object became
// an [env] table and the array kept its items in order.
TEST(HelperToml, WritesNestedObjectsAsTables) {
  const std::string text =
      render("{{toml a}}", R"({"a": {"name": "x", "env": {"K": "v"}, "args": [1, 2]}})");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(text.find("[env]"), std::string::npos) << text;
  // toml::parse throws on invalid text, so reaching the checks already shows the helper wrote
  // valid TOML.
  const toml::table parsed = toml::parse(text);
  EXPECT_EQ(parsed["name"].value<std::string>(), "x");
  EXPECT_EQ(parsed["env"]["K"].value<std::string>(), "v");
  EXPECT_EQ(parsed["args"][1].value<std::int64_t>(), 2);
}

struct ErrorCase {
  const char* name;
  const char* text;
  const char* data;
  const char* message_part;
};

class HelperErrors : public ::testing::TestWithParam<ErrorCase> {};

// A case passes only if rendering throws hbs::RenderError whose message contains the expected
// part; an exception of any other type escapes the catch and fails the test.
TEST_P(HelperErrors, FailTheRendering) {
  try {
    render(GetParam().text, GetParam().data);
    FAIL() << "rendered without error";
  } catch (const hbs::RenderError& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().message_part), std::string::npos)
        << error.what();
  }
}

constexpr const char* TOML_TYPE = "{{toml}} helper only supports objects";
constexpr const char* SNAKE_TYPE = "{{snake-case}} helper only supports strings";

// toml and toml-inline accept only objects, and fail inside them on a null or on an integer TOML
// cannot hold. snake-case fails the same way on a number and on a missing path. Each helper
// reports its first missing parameter by name.
INSTANTIATE_TEST_SUITE_P(
    HelperErrorCases, HelperErrors,
    ::testing::Values(
        ErrorCase{"TomlString", "{{toml a}}", R"({"a": "s"})", TOML_TYPE},
        ErrorCase{"TomlNumber", "{{toml a}}", R"({"a": 1})", TOML_TYPE},
        ErrorCase{"TomlArray", "{{toml a}}", R"({"a": [1]})", TOML_TYPE},
        ErrorCase{"TomlNull", "{{toml a}}", R"({"a": null})", TOML_TYPE},
        ErrorCase{"TomlInlineNumber", "{{toml-inline a}}", R"({"a": 1})",
                  "{{toml-inline}} helper only supports objects"},
        ErrorCase{"TomlNullInside", "{{toml a}}", R"({"a": {"k": null}})",
                  "TOML cannot represent a null value"},
        ErrorCase{"TomlHugeInteger", "{{toml a}}", R"({"a": {"k": 18446744073709551615}})",
                  "TOML cannot represent the integer 18446744073709551615"},
        ErrorCase{"SnakeCaseNumber", "{{snake-case a}}", R"({"a": 5})", SNAKE_TYPE},
        ErrorCase{"SnakeCaseMissingPath", "{{snake-case a}}", "{}", SNAKE_TYPE},
        ErrorCase{"JsonNoParam", "{{json}}", "{}", "helper \"json\": missing parameter 0"},
        ErrorCase{"TomlNoParam", "{{toml}}", "{}", "helper \"toml\": missing parameter 0"},
        ErrorCase{"TomlInlineNoParam", "{{toml-inline}}", "{}",
                  "helper \"toml-inline\": missing parameter 0"},
        ErrorCase{"YamlNoParam", "{{yaml}}", "{}", "helper \"yaml\": missing parameter 0"},
        ErrorCase{"SnakeCaseNoParam", "{{snake-case}}", "{}",
                  "helper \"snake-case\": missing parameter 0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fennowick::templates::helpers
