// Runs the TOML 1.0 cases of the toml-test suite: valid files print back unchanged and survive
// every edit; invalid files fail with a ParseError.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <gtest/gtest.h>
#include <tomledit/document.hpp>

#include "toml_view.hpp"

namespace tomledit {
namespace {

// Relative paths from the list file are appended to this directory to find each case.
const std::string suite_dir = std::string(TOMLEDIT_CONFORMANCE_DIR) + "/toml/tests/";
const std::filesystem::path conformance = TOMLEDIT_CONFORMANCE_DIR;

// The suites are fetched beside the repository in CI only; without them the
// tests that read them are skipped with this line.
std::string missing_suites() {
  return "conformance suites not found in " + conformance.string() +
         " (set the CMake setting FENNOWICK_CONFORMANCE_DIR)";
}

// Paths (relative to the suite) of the TOML 1.0 cases under `folder`.
std::vector<std::string> suite_files(const std::string& folder) {
  // If the list cannot be opened, getline fails at once and no cases are returned; the tests that
  // assert a minimum count then fail instead of passing on nothing.
  std::ifstream list(suite_dir + "files-toml-1.0.0");
  std::vector<std::string> files;
  for (std::string line; std::getline(list, line);) {
    // The trailing slash and start-of-line match keep "invalid/..." out of the "valid" folder, and
    // only ".toml" entries are taken.
    if (line.starts_with(folder + "/") && line.ends_with(".toml")) files.push_back(line);
  }
  return files;
}

// Takes the list by value and returns it sorted, so two key lists compare without regard to order.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> tomlpp_keys(const toml::table& table) {
  std::vector<std::string> names;
  for (const auto& [key, value] : table)
    names.emplace_back(key.str());
  return names;
}

struct ValidCase {
  std::string file;
  std::string text;
  toml::table content;
};

// toml++ is the reference for each case's content; a case it refuses throws, since the content
// checks have nothing to compare against.
std::vector<ValidCase> valid_cases() {
  std::vector<ValidCase> cases;
  for (const std::string& file : suite_files("valid")) {
    std::string text = testing::read_file(suite_dir + file);
    auto content = testing::read_with_tomlpp(text);
    if (!content) throw std::runtime_error("toml++ rejects the valid case " + file);
    cases.push_back({file, text, std::move(*content)});
  }
  return cases;
}

TEST(Conformance, ValidFilesParseAndPrintBackUnchanged) {
  if (!std::filesystem::is_directory(conformance)) GTEST_SKIP() << missing_suites();
  auto cases = valid_cases();
  // Guards against a suite that was found but listed few or no cases, which would otherwise pass
  // trivially.
  ASSERT_GT(cases.size(), 200u);
  for (const ValidCase& valid : cases) {
    try {
      Document document = Document::parse(valid.text);
      EXPECT_EQ(document.to_string(), valid.text) << valid.file;
      EXPECT_EQ(sorted(document.top_level_keys()), sorted(tomlpp_keys(valid.content)))
          << valid.file;
    } catch (const ParseError& error) {
      ADD_FAILURE() << valid.file << ": " << error.what();
    }
  }
}

TEST(Conformance, ValidFilesKeepTheirContentThroughEdits) {
  if (!std::filesystem::is_directory(conformance)) GTEST_SKIP() << missing_suites();
  for (const ValidCase& valid : valid_cases()) {
    SCOPED_TRACE(valid.file);
    Document source = Document::parse(valid.text);
    std::string expected = testing::canonical(valid.content);

    // replaced puts every key back from its own parse, rebuilt inserts every key into an empty
    // document; both must keep toml++'s content.
    Document replaced = Document::parse(valid.text);
    Document rebuilt = Document::parse("");
    for (const std::string& key : source.top_level_keys()) {
      replaced.replace(key, source);
      rebuilt.insert(key, source);
    }
    // Compared through toml++'s reading, so layout may change but not content; output toml++
    // refuses renders as "<rejected: ...>" and fails.
    EXPECT_EQ(testing::canonical(replaced.to_string()), expected) << replaced.to_string();
    EXPECT_EQ(testing::canonical(rebuilt.to_string()), expected) << rebuilt.to_string();

    for (const std::string& key : source.top_level_keys()) {
      // Each key is removed from a fresh parse, so each removal is checked alone against toml++'s
      // table without that key.
      Document removed = Document::parse(valid.text);
      removed.remove(key);
      toml::table without = valid.content;
      without.erase(key);
      EXPECT_EQ(testing::canonical(removed.to_string()), testing::canonical(without))
          << "without " << key << ":\n"
          << removed.to_string();
    }
  }
}

TEST(Conformance, InvalidFilesFailWithAParseError) {
  if (!std::filesystem::is_directory(conformance)) GTEST_SKIP() << missing_suites();
  auto files = suite_files("invalid");
  ASSERT_GT(files.size(), 400u);
  std::size_t rejected = 0;
  std::size_t rejected_by_tomlpp = 0;
  for (const std::string& file : files) {
    std::string text = testing::read_file(suite_dir + file);
    // Counted only for the printed summary; it never affects the outcome.
    if (!testing::read_with_tomlpp(text)) ++rejected_by_tomlpp;
    try {
      Document::parse(text);
      ADD_FAILURE() << file << " is accepted";
    } catch (const ParseError& error) {
      ++rejected;
      EXPECT_TRUE(std::string(error.what()).starts_with("line ")) << file << ": " << error.what();
    }
  }
  std::cout << "rejected " << rejected << " of " << files.size()
            << " invalid cases (toml++ rejects " << rejected_by_tomlpp << ")\n";
}

}  // namespace
}  // namespace tomledit
