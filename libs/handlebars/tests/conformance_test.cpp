// Runs the upstream Handlebars and Mustache suites. Every case must pass, unless it asks
// for a compile or runtime option this engine does not have (counted as skipped), or it
// stands in a table below with the reason this engine differs on purpose.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

#include <gtest/gtest.h>
#include <handlebars/handlebars.hpp>

namespace {

using hbs::Json;
namespace fs = std::filesystem;

const fs::path kConformance = HANDLEBARS_CONFORMANCE_DIR;

// The suites are fetched beside the repository in CI only; without them the
// tests that read them are skipped with this line.
std::string missing_suites() {
  return "conformance suites not found in " + kConformance.string() +
         " (set the CMake setting FENNOWICK_CONFORMANCE_DIR)";
}

// Handlebars cases ("file:line") that differ on purpose, with the reason.
const std::map<std::string, std::string> kHandlebarsDifferences = {
    // JavaScript's `length` property of strings and arrays: the `len` helper serves here.
    {"basic.js:39", "no length property"},
    {"security.js:432", "no length property"},
    // The upstream test registers a JavaScript helper or partial that the data cannot carry.
    {"helpers.js:412", "needs the test's own helper testHelper"},
    {"partials.js:224", "needs the test's global partial globalTest"},
    {"partials.js:296", "registers a partial that is not a template"},
    {"javascript-compiler.js:22", "overrides the JavaScript compiler"},
    {"javascript-compiler.js:84", "overrides the JavaScript compiler"},
    {"javascript-compiler.js:94", "overrides the JavaScript compiler"},
    // helperMissing is a hook of handlebars.js, not a helper name here.
    {"security.js:44", "no helperMissing helper"},
    {"security.js:48", "no helperMissing helper"},
    // The context is empty ({} upstream, nothing here); an empty or missing context is
    // falsy, so `{{#with .}}` renders its else part.
    {"partials.js:469", "empty context is falsy for with"},
    {"partials.js:491", "empty context is falsy for with"},
    {"partials.js:497", "empty context is falsy for with"},
};

// Mustache cases ("file:name") that differ on purpose, with the reason.
const std::map<std::string, std::string> kMustacheDifferences = {
    // Names resolve in the current context only (Handlebars without compat mode): a
    // section does not fall back to the contexts around it.
    {"sections.json:Parent contexts", "no lookup in outer contexts"},
    {"sections.json:Variable test", "no lookup in outer contexts"},
    {"sections.json:List Contexts", "no lookup in outer contexts"},
    {"sections.json:Deeply Nested Contexts", "no lookup in outer contexts"},
    // A partial that is not registered is a render error.
    {"partials.json:Failed Lookup", "missing partial is an error"},
    // A standalone partial's indentation applies to every line it renders, also to the
    // lines of a multi-line value.
    {"partials.json:Standalone Indentation", "indents interpolated lines too"},
};

// Compile options of modes this engine does not have.
const std::set<std::string> kUnsupportedOptions = {
    "strict",   "compat",        "knownHelpersOnly", "assumeObjects",
    "noEscape", "preventIndent", "ignoreStandalone", "explicitPartialContext",
};

Json read_json(const fs::path& path) {
  std::ifstream in(path);
  return Json::parse(in);
}

// The suite marks JavaScript's undefined as {"__undefined__": true}.
Json undefined_to_null(const Json& value) {
  if (value.is_object() && value.contains("__undefined__")) return nullptr;
  Json out = value;
  if (value.is_object() || value.is_array())
    for (auto& element : out)
      element = undefined_to_null(element);
  return out;
}

struct Outcome {
  bool threw = false;
  std::string text;
};

Outcome run(const std::string& text, const Json& data, const Json& partials) {
  try {
    hbs::Engine engine;
    if (partials.is_object())
      for (const auto& [name, partial] : partials.items())
        engine.register_template(name, partial.get<std::string>());
    return {false, engine.render_inline(text, undefined_to_null(data))};
  } catch (const hbs::Error& e) {
    return {true, e.what()};
  }
}

bool needs_unsupported_mode(const Json& test) {
  if (test.contains("runtimeOptions")) return true;
  if (!test.contains("compileOptions")) return false;
  for (const auto& [option, value] : test["compileOptions"].items())
    if (kUnsupportedOptions.count(option) && value != false) return true;
  return false;
}

// Returns whether the case behaves as the suite expects.
bool matches(const Json& test, const Outcome& outcome) {
  if (test.contains("throws")) return outcome.threw;
  return !outcome.threw && outcome.text == test["expected"].get<std::string>();
}

struct Tally {
  int passed = 0;
  int skipped = 0;
  int differences = 0;
};

void check(const std::string& id, const Json& test, const Outcome& outcome,
           const std::map<std::string, std::string>& differences, Tally& tally) {
  bool ok = matches(test, outcome);
  if (differences.count(id)) {
    ++tally.differences;
    EXPECT_FALSE(ok) << id << " passes: remove it from the differences table";
    return;
  }
  if (ok) {
    ++tally.passed;
    return;
  }
  ADD_FAILURE() << id << "\ntemplate: " << test["template"].dump() << "\nexpected: "
                << (test.contains("expected") ? test["expected"].dump() : "an error")
                << "\nactual:   " << (outcome.threw ? "error " : "") << Json(outcome.text).dump();
}

TEST(Conformance, HandlebarsSuite) {
  if (!std::filesystem::is_directory(kConformance)) GTEST_SKIP() << missing_suites();
  Json cases = read_json(kConformance / "handlebars" / "cases.json");
  Tally tally;
  for (const Json& test : cases) {
    std::string id =
        test["file"].get<std::string>() + ":" + std::to_string(test["line"].get<int>());
    if (needs_unsupported_mode(test) || !(test.contains("expected") || test.contains("throws"))) {
      ++tally.skipped;
      continue;
    }
    Json data = test.contains("data") ? test["data"] : Json();
    Json partials = test.contains("partials") ? test["partials"] : Json();
    check(id, test, run(test["template"].get<std::string>(), data, partials),
          kHandlebarsDifferences, tally);
  }
  std::cout << "handlebars suite: " << tally.passed << " passed, " << tally.skipped
            << " skipped (unsupported options or no expectation), " << tally.differences
            << " expected differences\n";
  EXPECT_GT(tally.passed, 0);
}

TEST(Conformance, MustacheSuite) {
  if (!std::filesystem::is_directory(kConformance)) GTEST_SKIP() << missing_suites();
  Tally tally;
  for (const auto& entry : fs::directory_iterator(kConformance / "mustache")) {
    std::string file = entry.path().filename().string();
    if (entry.path().extension() != ".json") continue;
    if (file.starts_with("~") || file == "delimiters.json") {
      tally.skipped += static_cast<int>(read_json(entry.path())["tests"].size());
      continue;
    }
    Json suite = read_json(entry.path());
    for (const Json& test : suite["tests"]) {
      std::string id = file + ":" + test["name"].get<std::string>();
      Json partials = test.contains("partials") ? test["partials"] : Json();
      check(id, test, run(test["template"].get<std::string>(), test["data"], partials),
            kMustacheDifferences, tally);
    }
  }
  std::cout << "mustache suite: " << tally.passed << " passed, " << tally.skipped
            << " skipped (set delimiters, lambdas, inheritance, dynamic names), "
            << tally.differences << " expected differences\n";
  EXPECT_GT(tally.passed, 0);
}

}  // namespace
