/*
 * Runs the parser over two external conformance suites found under JSON5_CONFORMANCE_DIR. Each
 * file is classified by its extension or name prefix, parsed with one or both grammars, and its
 * outcome checked. Fixed counters make a suite that changed or was fetched in part fail the test
 * instead of passing quietly. Both tests skip when the directory is absent.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json5/json5.hpp>

namespace {

namespace fs = std::filesystem;
using json5::Grammar;

const fs::path conformance = JSON5_CONFORMANCE_DIR;

// The suites are fetched beside the repository in CI only; without them the
// tests that read them are skipped with this line.
std::string missing_suites() {
  return "conformance suites not found in " + conformance.string() +
         " (set the CMake setting FENNOWICK_CONFORMANCE_DIR)";
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Sorting gives a stable file order, and so a stable order of failures, whatever order the
// directory iteration yields.
std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Only ParseError counts as a rejection; any other exception escapes and fails the test that
// called this.
bool accepts(const std::string& text, Grammar grammar) {
  try {
    json5::parse(text, grammar);
    return true;
  } catch (const json5::ParseError&) {
    return false;
  }
}

TEST(Json5Suite, AcceptsAndRejectsByExtension) {
  if (!std::filesystem::is_directory(conformance)) GTEST_SKIP() << missing_suites();
  std::size_t checked = 0;
  for (const fs::path& path : files_in(conformance / "json5")) {
    const std::string ext = path.extension().string();
    const std::string text = read_file(path);
    SCOPED_TRACE(path.string());
    if (ext == ".json") {
      // Comparing dumps checks that both grammars read the same values, not merely that both
      // accept the file.
      EXPECT_EQ(json5::parse_json(text, Grammar::json5).dump(),
                json5::parse_json(text, Grammar::strict_json).dump());
    } else if (ext == ".json5") {
      EXPECT_NO_THROW(json5::parse(text, Grammar::json5));
    } else if (ext == ".js" || ext == ".txt") {
      EXPECT_FALSE(accepts(text, Grammar::json5));
    } else {
      continue;
    }
    ++checked;
  }
  // Only files with the four handled extensions are counted; other files hit the continue above.
  EXPECT_EQ(checked, 113u);
}

TEST(JsonTestSuite, AcceptsYesRejectsNoAndRecordsTheRest) {
  if (!std::filesystem::is_directory(conformance)) GTEST_SKIP() << missing_suites();
  std::size_t yes = 0;
  std::size_t no = 0;
  for (const fs::path& path : files_in(conformance / "json" / "test_parsing")) {
    const std::string name = path.filename().string();
    const std::string text = read_file(path);
    SCOPED_TRACE(name);
    // The result is discarded: this call only requires that the json5 grammar returns or throws
    // ParseError on every file.
    accepts(text, Grammar::json5);  // must not crash whatever the grammar
    if (name.starts_with("y_")) {
      ++yes;
      // Files prefixed y_ must give the same compact dump as nlohmann's own reading of the text.
      EXPECT_EQ(json5::parse_json(text, Grammar::strict_json).dump(),
                nlohmann::ordered_json::parse(text).dump());
    } else if (name.starts_with("n_")) {
      ++no;
      EXPECT_FALSE(accepts(text, Grammar::strict_json));
    } else {
      // Files with neither prefix have no required outcome, so their result is only printed.
      std::cout << name << ": " << (accepts(text, Grammar::strict_json) ? "accepted" : "rejected")
                << '\n';
    }
  }
  EXPECT_EQ(yes, 95u);
  EXPECT_EQ(no, 188u);
}

}  // namespace
