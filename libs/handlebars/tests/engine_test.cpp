/*
 * Exercises the engine's rules that the upstream suites leave open: a table of template, data and
 * expected output runs as one parameterized test per row, and the remaining tests cover partial
 * context and indentation, helpers registered from C++, the exact text of parse and render errors,
 * render options (output limit, escaping, hidden partials), the log sink and rendering from
 * several threads. Each test builds its own Engine, so registered helpers and templates never
 * carry over between tests.
 */
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <handlebars/handlebars.hpp>

namespace {

using hbs::Json;

// A fresh Engine per call has only its built-in helpers and no registered templates; data defaults
// to an empty object rather than null.
std::string render(const std::string& text, const Json& data = Json::object()) {
  return hbs::Engine().render_inline(text, data);
}

// Plain C strings keep the table a constant array; `data` is JSON text, parsed only when the case
// runs.
struct Case {
  const char* name;
  const char* text;
  const char* data;
  const char* expected;
  const char* partial = nullptr;  // registered as "p" when set
};

// The rules of this engine that the upstream suites do not pin down.
const Case kCases[] = {
    {"escape table", "{{v}}", R"({"v": "&<>\"'`="})", "&amp;&lt;&gt;&quot;&#x27;&#x60;&#x3D;"},
    {"triple brace", "{{{v}}}", R"({"v": "&<>\"'`="})", "&<>\"'`="},
    {"ampersand", "{{&v}}", R"({"v": "<a>"})", "<a>"},
    {"null renders empty", "[{{v}}]", R"({"v": null})", "[]"},
    {"booleans", "{{t}} {{f}}", R"({"t": true, "f": false})", "true false"},
    {"numbers as JSON writes them", "{{i}} {{d}}", R"({"i": -3, "d": 2.5})", "-3 2.5"},
    {"array text form", "{{{a}}}", R"({"a": [1, "x", [true, null], {}]})",
     "[1, x, [true, ], [object]]"},
    {"object text form", "{{o}}", R"({"o": {"k": 1}})", "[object]"},
    {"empty object is falsy for if", "{{#if o}}yes{{else}}no{{/if}}", R"({"o": {}})", "no"},
    {"empty object is falsy for sections", "{{#o}}yes{{/o}}{{^o}}no{{/o}}", R"({"o": {}})", "no"},
    {"empty object is falsy for with", "{{#with o}}yes{{else}}no{{/with}}", R"({"o": {}})", "no"},
    {"zero is falsy", "{{#if n}}yes{{else}}no{{/if}}", R"({"n": 0})", "no"},
    {"object section enters it", "{{#o}}{{k}}{{/o}}", R"({"o": {"k": "v"}})", "v"},
    {"array index by dot", "{{a.1}}", R"({"a": ["x", "y"]})", "y"},
    {"array index by bracket", "{{a.[0]}}", R"({"a": ["x", "y"]})", "x"},
    {"literal segment", "{{[a b].[c.d]}}", R"({"a b": {"c.d": "ok"}})", "ok"},
    {"slash paths", "{{a/b}}", R"({"a": {"b": "ok"}})", "ok"},
    {"dot this", "{{#a}}{{.}}{{this}}{{./b}}{{/a}}", R"({"a": "s"})", "ss"},
    {"parent at any depth", "{{#a}}{{#b}}{{../../top}}{{../x}}{{/b}}{{/a}}",
     R"({"top": "T", "a": {"x": "X", "b": {"y": 1}}})", "TX"},
    {"root", "{{#a}}{{@root.top}}{{/a}}", R"({"top": "T", "a": {"b": 1}})", "T"},
    {"each data variables", "{{#each a}}{{@index}}{{@key}}{{@first}}{{@last}};{{/each}}",
     R"({"a": ["x", "y"]})", "00truefalse;11falsetrue;"},
    {"each over object", "{{#each o}}{{@key}}={{this}},{{/each}}", R"({"o": {"b": 1, "a": 2}})",
     "b=1,a=2,"},
    {"parent data frame", "{{#each a}}{{#each this}}{{@../index}}{{@index}} {{/each}}{{/each}}",
     R"({"a": [[1, 2], [3]]})", "00 01 10 "},
    {"each else on missing", "{{#each nope}}x{{else}}empty{{/each}}", "{}", "empty"},
    {"block params", "{{#each a as |item i|}}{{i}}:{{item.n}} {{/each}}",
     R"({"a": [{"n": "x"}, {"n": "y"}]})", "0:x 1:y "},
    {"chained else if", "{{#if a}}A{{else if b}}B{{else}}C{{/if}}", R"({"b": true})", "B"},
    {"inverse section", "{{^a}}none{{/a}}", R"({"a": []})", "none"},
    {"raw block", "{{{{raw}}}}{{not parsed}}{{{{/raw}}}}", "{}", "{{not parsed}}"},
    {"escaped tag", "\\{{a}} {{a}}", R"({"a": "x"})", "{{a}} x"},
    {"escaped tags in a row", "\\{{a}}\\{{b}}", "{}", "{{a}}{{b}}"},
    {"escaped tag then escaped backslash", "\\{{a}}\\\\{{b}}", R"({"b": "B"})", "{{a}}\\B"},
    {"escaped tags between text", "x\\{{a}}y\\{{b}}z", "{}", "x{{a}}y{{b}}z"},
    {"escaped tag then tag", "\\{{a}}{{b}}", R"({"b": "B"})", "{{a}}B"},
    {"three escaped tags", "\\{{a}}\\{{b}}\\{{c}}", "{}", "{{a}}{{b}}{{c}}"},
    {"escaped tag in a block", "{{#if t}}\\{{a}}\\{{b}}{{/if}}", R"({"t": true})", "{{a}}{{b}}"},
    {"escaped braces at the end", "a\\{{", "{}", "a{{"},
    {"comments", "a{{! one }}b{{!-- }} two --}}c", "{}", "abc"},
    {"whitespace control", "a  {{~b~}}  c", R"({"b": "B"})", "aBc"},
    {"standalone block lines", "x\n  {{#if a}}\n  y\n  {{/if}}\nz", R"({"a": true})", "x\n  y\nz"},
    {"literals", "{{lookup o \"k\"}}{{eq 1 1.0}}{{eq null undefined}}{{not false}}",
     R"({"o": {"k": "v"}})", "vtruetruetrue"},
    {"subexpression", "{{#if (gt n 3)}}big{{/if}}", R"({"n": 5})", "big"},
    {"comparisons on numbers", "{{gt 2 10}}{{gte 2 2}}{{lt 2 10}}{{lte 3 2}}{{ne 1 2}}", "{}",
     "falsetruetruefalsetrue"},
    {"comparisons on strings", "{{gt \"b\" \"a\"}}{{lt \"b\" \"a\"}}{{eq \"a\" \"a\"}}", "{}",
     "truefalsetrue"},
    {"and or not use truthiness", "{{and 1 \"x\"}}{{and 1 o}}{{or 0 \"\"}}{{or 0 \"y\"}}{{not o}}",
     R"({"o": {}})", "truefalsefalsetruetrue"},
    {"len", "{{len a}} {{len o}} {{len s}}", R"({"a": [1, 2], "o": {"k": 1}, "s": "h\u00e9!"})",
     "2 1 3"},
    {"helper results are escaped by double braces", "{{lookup o \"k\"}}{{{lookup o \"k\"}}}",
     R"({"o": {"k": "<"}})", "&lt;<"},
    {"lookup by index", "{{lookup a 1}}", R"({"a": ["x", "y"]})", "y"},
    {"missing values render empty", "[{{a.b.c}}{{@index}}{{../x}}]", "{}", "[]"},
    {"if includeZero", "{{#if n includeZero=true}}yes{{/if}}", R"({"n": 0})", "yes"},
    {"inline partial", "{{#*inline \"p\"}}<{{v}}>{{/inline}}{{> p}}", R"({"v": 1})", "<1>"},
    {"partial block fallback", "{{#> missing}}fallback {{v}}{{/missing}}", R"({"v": 1})",
     "fallback 1"},
    {"value called with parameters", "{{v 1}}", R"({"v": "x"})", "x"},
    {"partial block tested by if", "{{#> p}}x{{/p}}", "{}", "yes",
     "{{#if @partial-block}}yes{{else}}no{{/if}}"},
    {"no partial block tested by if", "{{> p}}", "{}", "no",
     "{{#if @partial-block}}yes{{else}}no{{/if}}"},
    {"empty partial block is falsy", "{{#> p}}{{/p}}", "{}", "no",
     "{{#if @partial-block}}yes{{else}}no{{/if}}"},
    {"partial block entered by with", "{{#> p}}x{{/p}}", "{}", "w",
     "{{#with @partial-block}}w{{/with}}"},
    {"partial block as a value renders without context", "{{#> p v=1}}<{{v}}>{{/p}}", R"({"v": 2})",
     "[&lt;&gt;]", "[{{@partial-block}}]"},
    {"partial block tested without context", "{{#> p}}{{v}}{{/p}}", R"({"v": 1})", "no",
     "{{#if @partial-block}}yes{{else}}no{{/if}}"},
    {"partial block still rendered as a partial", "{{#> p}}x{{/p}}", "{}", "(x)",
     "({{> @partial-block}})"},
    // A brace after these closers is text: they end with their own token or strip marker.
    {"brace after a triple stash", "{{{a}}}}", R"({"a": "A"})", "A}"},
    {"brace after a strip marker", "{{a~}}}", R"({"a": "A"})", "A}"},
    {"brace after a comment", "{{! c }}}", "{}", "}"},
    {"brace after else", "{{#if f}}x{{else}}}y{{/if}}", R"({"f": false})", "}y"},
    {"brace after a bare inverse", "{{#if f}}x{{^}}}y{{/if}}", R"({"f": false})", "}y"},
};

// GoogleTest calls this to print a failing parameter; printing only the template text keeps the
// message readable instead of dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.text;
}

class RenderCase : public testing::TestWithParam<Case> {};

// A new engine per case keeps the partial "p" of one row from being visible to the next.
TEST_P(RenderCase, Renders) {
  const Case& c = GetParam();
  hbs::Engine engine;
  if (c.partial) engine.register_template("p", c.partial);
  EXPECT_EQ(engine.render_inline(c.text, Json::parse(c.data)), c.expected) << c.text;
}

// Test names may only hold letters, digits and underscores, so "escape table" becomes
// "escape_table"; names must stay unique after this mapping, since "a b" and "a-b" would both turn
// into "a_b".
INSTANTIATE_TEST_SUITE_P(Engine, RenderCase, testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

// Inside each, the partial's context is the current item and `sep=../sep` takes ";" from the outer
// data, giving "a;" and "b;". `{{> item first}}` passes `first` as the context with no hash, so
// `sep` is missing and renders empty, giving "f".
TEST(Engine, PartialsTakeContextAndHash) {
  hbs::Engine engine;
  engine.register_template("item", "{{name}}{{sep}}");
  engine.register_template("page",
                           "{{#each items}}{{> item sep=../sep}}{{/each}}|{{> item first}}");
  Json data = {
      {"sep", ";"}, {"items", {{{"name", "a"}}, {{"name", "b"}}}}, {"first", {{"name", "f"}}}};
  EXPECT_EQ(engine.render("page", data), "a;b;|f");
}

// The tag's line holds only the partial, so its own line break is dropped and each line of the
// partial is prefixed with the two spaces. The partial's trailing "\n" after "two" supplies the
// break before "end".
TEST(Engine, StandalonePartialIsIndented) {
  hbs::Engine engine;
  engine.register_template("lines", "one\ntwo\n");
  engine.register_template("page", "list:\n  {{> lines}}\nend");
  EXPECT_EQ(engine.render("page", Json::object()), "list:\n  one\n  two\nend");
}

// Helpers written like the ones applications register: block helpers that choose a
// branch, expression helpers that write unescaped text or fail with their own message.
hbs::Engine engine_with_custom_helpers() {
  hbs::Engine engine;
  // Only a null or absent parameter takes the inverse, so `false` still counts as defined and
  // renders "yes" in the test below.
  engine.register_helper("ifDefined", [](hbs::HelperCall& call) {
    if (call.has_param(0) && !call.param(0).is_null()) {
      call.render_block();
    } else {
      call.render_inverse();
    }
  });
  // `write` emits the dump without HTML escaping, which is why the quotes in the JSON text survive
  // while `{{v.q}}` beside it is escaped.
  engine.register_helper("json",
                         [](hbs::HelperCall& call) { call.write(call.require_param(0).dump()); });
  // The exception's own message ends up in the render error after the prefix `helper
  // "only-objects": `, as the error test checks.
  engine.register_helper("only-objects", [](hbs::HelperCall& call) {
    if (!call.require_param(0).is_object())
      throw std::invalid_argument("{{only-objects}} helper only supports objects");
    call.write("ok");
  });
  // Encodes the call as the parameter count followed by one mark for each of the first three slots
  // ("v" value, "n" null, "-" absent), then each hash argument as key=dump in the order given.
  engine.register_helper("describe", [](hbs::HelperCall& call) {
    std::string text = std::to_string(call.param_count());
    for (std::size_t i = 0; i < 3; ++i)
      text += call.has_param(i) ? (call.param(i).is_null() ? "n" : "v") : "-";
    for (const hbs::HashArg& arg : call.hash_args()) {
      text.append(" ").append(arg.key).append("=").append(arg.value->dump());
    }
    call.write(text);
  });
  return engine;
}

TEST(Helpers, ReceiveEvaluatedParametersAndHash) {
  hbs::Engine engine = engine_with_custom_helpers();
  Json data = {{"a", 1}, {"z", nullptr}};
  // `missing` is not in the data but still arrives as a null parameter rather than an absent one,
  // so three parameters give "3vnn"; the string literal's hash value dumps with its quotes.
  EXPECT_EQ(engine.render_inline("{{describe a missing z k=a s=\"t\"}}", data), "3vnn k=1 s=\"t\"");
  EXPECT_EQ(engine.render_inline("{{describe}}", data), "0---");
}

TEST(Helpers, WriteUnescapedAndChooseBlocks) {
  hbs::Engine engine = engine_with_custom_helpers();
  Json data = {{"v", {{"q", "\"x\""}}}, {"f", false}};
  EXPECT_EQ(engine.render_inline("{{json v}} {{v.q}}", data),
            "{\"q\":\"\\\"x\\\"\"} &quot;x&quot;");
  EXPECT_EQ(engine.render_inline("{{#ifDefined f}}yes{{else}}no{{/ifDefined}}", data), "yes");
  EXPECT_EQ(engine.render_inline("{{#ifDefined nope}}yes{{else}}no{{/ifDefined}}", data), "no");
  // Called without a block, `render_block` has nothing to render, so the output between the
  // brackets is empty.
  EXPECT_EQ(engine.render_inline("[{{ifDefined f}}]", data), "[]");
  // The subexpression's written text becomes a string value: each over a string renders nothing,
  // and len counts the 13 characters of `{"q":"\"x\""}`.
  EXPECT_EQ(engine.render_inline("{{#each (json v)}}{{/each}}{{len (json v)}}", data), "13");
}

// Renders against an empty object and compares the complete `what()` text, so any change to the
// prefix, the position or the cause breaks these tests.
void expect_error(const hbs::Engine& engine, const std::string& text, const std::string& message) {
  try {
    engine.render_inline(text, Json::object());
    ADD_FAILURE() << "no error for " << text;
  } catch (const hbs::Error& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

TEST(Errors, NameTemplatePositionAndCause) {
  hbs::Engine engine = engine_with_custom_helpers();
  expect_error(engine, "a\n  {{#if x}}",
               "Parse error in inline template at line 2, column 3: block \"if\" is never "
               "closed: expected \"{{/if}}\"");
  expect_error(engine, "{{#if x}}{{/each}}",
               "Parse error in inline template at line 1, column 10: \"if\" doesn't "
               "match \"each\"");
  expect_error(
      engine, "{{a",
      "Parse error in inline template at line 1, column 4: expected \"}}\" but found end of "
      "input");
  // A third closing brace after a tag that opened with two.
  for (const auto& [text, column] :
       std::vector<std::pair<std::string, int>>{{"{{a}}}", 4},
                                                {"x\n {{a }}}", 6},
                                                {"{{#if a}}}{{/if}}", 8},
                                                {"{{#if a}}{{/if}}}", 15},
                                                {"{{&a}}}", 5},
                                                {"{{> p}}}", 6},
                                                {"{{#if a}}{{else if b}}}{{/if}}", 21}}) {
    // Only the second text has a newline; the column in each case is where the "}}}" begins, e.g.
    // 6 in " {{a }}}".
    const int line = text.starts_with("x\n") ? 2 : 1;
    expect_error(engine, text,
                 "Parse error in inline template at line " + std::to_string(line) + ", column " +
                     std::to_string(column) + ": expected \"}}\" but found \"}}}\"");
  }
  // A name followed by a parameter is treated as a helper call, so an unknown name is an error
  // here instead of rendering empty as a missing value does.
  expect_error(engine, "x {{nope 1}}",
               "Render error in inline template at line 1, column 3: Missing helper: \"nope\"");
  expect_error(engine, "{{json}}",
               "Render error in inline template at line 1, column 1: helper \"json\": missing "
               "parameter 0");
  expect_error(engine, "{{only-objects 1}}",
               "Render error in inline template at line 1, column 1: helper "
               "\"only-objects\": {{only-objects}} helper only supports objects");
  expect_error(engine, "{{> nope}}",
               "Render error in inline template at line 1, column 1: The partial \"nope\" "
               "could not be found");
}

// Registration parses at once, so a parse error surfaces from `register_template` with the
// registered name; a render error inside a partial names the partial ("inner") rather than the
// template that called it.
TEST(Errors, NameRegisteredTemplates) {
  hbs::Engine engine;
  try {
    engine.register_template("config.toml", "{{#each x}}");
    ADD_FAILURE() << "no parse error";
  } catch (const hbs::ParseError& e) {
    EXPECT_EQ(e.position().template_name, "config.toml");
    EXPECT_NE(std::string(e.what()).find("template \"config.toml\" at line 1, column 1"),
              std::string::npos);
  }
  EXPECT_THROW(engine.render("never registered", Json::object()), hbs::RenderError);
  engine.register_template("inner", "{{broken 1}}");
  engine.register_template("outer", "\n{{> inner}}");
  try {
    engine.render("outer", Json::object());
    ADD_FAILURE() << "no render error";
  } catch (const hbs::RenderError& e) {
    EXPECT_EQ(e.position().template_name, "inner");
  }
}

// Five thousand unclosed blocks or open parentheses are rejected by the parser's depth bound
// instead of recursing; a partial that includes itself is stopped at render time by a nesting
// bound.
TEST(Errors, DeepNestingIsBounded) {
  std::string blocks;
  for (int i = 0; i < 5000; ++i)
    blocks += "{{#a}}";
  EXPECT_THROW(render(blocks), hbs::ParseError);
  std::string subexpressions = "{{a " + std::string(5000, '(');
  EXPECT_THROW(render(subexpressions), hbs::ParseError);
  hbs::Engine engine;
  engine.register_template("self", "x{{> self}}");
  try {
    engine.render("self", Json::object());
    ADD_FAILURE() << "no error for endless recursion";
  } catch (const hbs::RenderError& e) {
    EXPECT_NE(e.reason().find("nesting deeper than"), std::string::npos);
  }
}

// The output of one rendering is bounded wherever it is written: template text, values,
// helpers, partial indentation and subexpressions.
TEST(Options, OutputPastTheLimitStopsTheRendering) {
  hbs::Engine engine = engine_with_custom_helpers();
  engine.register_template("lines", "1234567890\n");
  // 1024 * 1024 bytes; the error message names this limit as "1 MiB", while a limit of 12 is named
  // as "12 bytes".
  const hbs::RenderOptions limited{.output_limit = 1024 * 1024};
  // Eleven levels over two entries write 2^11 copies of 600 bytes: 1.2 MiB.
  std::string bomb;
  for (int i = 0; i < 11; ++i)
    bomb += "{{#each @root.pair}}";
  bomb += std::string(600, 'x');
  for (int i = 0; i < 11; ++i)
    bomb += "{{/each}}";
  // `big` holds one byte more than the limit, so it fails raw; escaped, each '&' grows to five
  // bytes; inside a subexpression it fails too, even though `len` writes only a short number.
  const Json data = {{"pair", {1, 2}}, {"big", std::string(1024 * 1024 + 1, '&')}};
  const std::vector<std::string> over = {
      bomb,
      "{{{big}}}",
      "{{big}}",
      "{{json big}}",
      "{{#each pair}}{{{@root.big}}}{{/each}}",
      "{{len (json big)}}",
  };
  for (const std::string& text : over) {
    try {
      engine.render(hbs::Template::compile(text, "bomb.hbs"), data, limited);
      ADD_FAILURE() << "no error for " << text.substr(0, 40);
    } catch (const hbs::RenderError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Render error in template \"bomb.hbs\": template output exceeds 1 MiB");
    }
  }
  // Exactly the limit is still fine, and no limit is the default.
  const Json fits = {{"big", std::string(1024 * 1024, 'a')}};
  // Output of exactly the limit is accepted, so the check rejects only output strictly larger than
  // the limit.
  EXPECT_EQ(engine.render(hbs::Template::compile("{{{big}}}"), fits, limited).size(), 1024u * 1024);
  // Without options there is no limit: 600 << 11 is 1,228,800 bytes.
  EXPECT_EQ(engine.render(hbs::Template::compile(bomb), data).size(), 600u << 11);
  const hbs::RenderOptions odd{.output_limit = 1000};
  try {
    // The partial alone is 11 bytes, but the standalone indentation makes it "  1234567890\n", 13
    // bytes, so only the indentation pushes it past 12.
    engine.render(hbs::Template::compile("  {{> lines}}"), Json::object(),
                  hbs::RenderOptions{.output_limit = 12});
    ADD_FAILURE() << "no error for the indented partial";
  } catch (const hbs::RenderError& e) {
    EXPECT_EQ(e.reason(), "template output exceeds 12 bytes");
  }
  // With a limit of 1000, the bomb fails well before its first 2^11 copies are written.
  EXPECT_THROW(engine.render(hbs::Template::compile(bomb), data, odd), hbs::RenderError);
}

TEST(Options, EscapingCanBeTurnedOff) {
  hbs::Engine engine = engine_with_custom_helpers();
  // `set_result` hands back a value instead of text, so the value is escaped (or not) like any
  // other value.
  engine.register_helper("same", [](hbs::HelperCall& call) { call.set_result(call.param(0)); });
  const Json data = {{"v", "Q&A it's a=b <x> \"`"}, {"a", {"x&y"}}};
  const hbs::Template text = hbs::Template::compile("{{v}}|{{same v}}|{{a}}");
  // `Escape::none` turns off escaping of plain values, helper results and the text form of arrays
  // alike; by default all seven characters of the escape table are replaced.
  EXPECT_EQ(engine.render(text, data, {.escape = hbs::Escape::none}),
            "Q&A it's a=b <x> \"`|Q&A it's a=b <x> \"`|[x&y]");
  EXPECT_EQ(
      engine.render(text, data),
      "Q&amp;A it&#x27;s a&#x3D;b &lt;x&gt; &quot;&#x60;|Q&amp;A it&#x27;s a&#x3D;b &lt;x&gt; "
      "&quot;&#x60;|[x&amp;y]");
}

TEST(Options, RegisteredPartialsCanBeHidden) {
  hbs::Engine engine;
  engine.register_template("secret", "token");
  // Hidden makes registered templates unreachable as partials; the error reads the same as for a
  // partial that was never registered.
  const hbs::RenderOptions hidden{.partials = hbs::RegisteredPartials::hidden};
  const hbs::Template call = hbs::Template::compile("[{{> secret}}]");
  EXPECT_EQ(engine.render(call, Json::object()), "[token]");
  try {
    engine.render(call, Json::object(), hidden);
    ADD_FAILURE() << "the registered template was reachable";
  } catch (const hbs::RenderError& e) {
    EXPECT_EQ(e.reason(), "The partial \"secret\" could not be found");
  }
  // By a computed name too; a block's fallback and inline partials still work.
  EXPECT_THROW(
      engine.render(hbs::Template::compile("{{> (lookup . 'n')}}"), {{"n", "secret"}}, hidden),
      hbs::RenderError);
  // When the name is not found, the partial block's own content still renders as the fallback, and
  // an inline partial with the same name is still found.
  EXPECT_EQ(
      engine.render(hbs::Template::compile("{{#> secret}}none{{/secret}}"), Json::object(), hidden),
      "none");
  EXPECT_EQ(
      engine.render(hbs::Template::compile("{{#*inline \"secret\"}}mine{{/inline}}{{> secret}}"),
                    Json::object(), hidden),
      "mine");
}

TEST(Engine, LogWritesToTheSink) {
  hbs::Engine engine;
  std::vector<std::string> lines;
  // The sink receives the level and the message separately; `log` writes nothing into the output,
  // so the render yields "ab".
  engine.set_log_sink([&](std::string_view level, std::string_view message) {
    lines.push_back(std::string(level) + ":" + std::string(message));
  });
  EXPECT_EQ(engine.render_inline("a{{log v 1 level=\"warn\"}}{{log}}b", {{"v", "x"}}), "ab");
  // The `level` hash sets the level and the parameters are joined with one space; with no
  // arguments the level is "info" and the message is empty.
  EXPECT_EQ(lines, (std::vector<std::string>{"warn:x 1", "info:"}));
}

// All registration happens before any thread starts; the threads then only render, each writing
// only to its own element of `results`, and every result must equal the single-threaded output.
TEST(Engine, RendersFromManyThreads) {
  hbs::Engine engine = engine_with_custom_helpers();
  engine.register_template("t", "{{#each items as |item|}}{{@index}}={{json item}} {{/each}}");
  Json data = {{"items", Json::array()}};
  for (int i = 0; i < 50; ++i)
    data["items"].push_back({{"n", i}});
  const std::string expected = engine.render("t", data);
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (auto& result : results)
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i)
        result = engine.render("t", data);
    });
  for (auto& thread : threads)
    thread.join();
  for (const auto& result : results)
    EXPECT_EQ(result, expected);
}

}  // namespace
