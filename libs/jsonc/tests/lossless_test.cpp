/*
 * Checks that Document::parse followed by print returns its input byte for byte, on conformance
 * suite files from a directory fixed at build time and on one hand-written text. The suite tests
 * skip when that directory is absent. Accepted files must print back, while files the suites
 * reject or leave open must either throw ParseError or print back unchanged.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jsonc/document.hpp>

namespace {

namespace fs = std::filesystem;

// Comes from the JSONC_CONFORMANCE_DIR macro defined at build time.
const fs::path conformance = JSONC_CONFORMANCE_DIR;

// The suites are fetched beside the repository in CI only; without them the
// tests that read them are skipped with this line.
std::string missing_suites() {
  return "conformance suites not found in " + conformance.string() +
         " (set the CMake setting FENNOWICK_CONFORMANCE_DIR)";
}

std::string read_file(const fs::path& path) {
  // Binary mode keeps CR bytes, so CRLF files are compared exactly as stored.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<fs::path> files_in(const fs::path& dir, std::string_view prefix,
                               std::string_view extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.starts_with(prefix) &&
        entry.path().extension() == extension) {
      files.push_back(entry.path());
    }
  }
  // Directory iteration order is unspecified, so sorting keeps the files, and any failures, in a
  // fixed order.
  std::sort(files.begin(), files.end());
  return files;
}

void expect_prints_back(const std::vector<fs::path>& files) {
  for (const fs::path& path : files) {
    const std::string text = read_file(path);
    SCOPED_TRACE(path.string());
    try {
      EXPECT_EQ(jsonc::Document::parse(text).print(), text);
    } catch (const jsonc::ParseError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST(Lossless, PrintsEveryAcceptedJsonTestSuiteFileBack) {
  if (!std::filesystem::is_directory(conformance)) GTEST_SKIP() << missing_suites();
  const auto files = files_in(conformance / "json" / "test_parsing", "y_", ".json");
  // Any count other than 95 fails, so missing or extra y_ files show up.
  EXPECT_EQ(files.size(), 95u);
  expect_prints_back(files);
}

TEST(Lossless, PrintsTheJson5SuiteJsonFilesBack) {
  if (!std::filesystem::is_directory(conformance)) GTEST_SKIP() << missing_suites();
  // Takes every .json file under the json5 directory at any depth, with no name prefix.
  const auto files = files_in(conformance / "json5", "", ".json");
  EXPECT_GT(files.size(), 20u);
  expect_prints_back(files);
}

TEST(Lossless, SurvivesEveryOtherFileOfTheSuites) {
  if (!std::filesystem::is_directory(conformance)) GTEST_SKIP() << missing_suites();
  // Rejected or not, nothing may crash; what is accepted prints back unchanged.
  std::vector<fs::path> files = files_in(conformance / "json" / "test_parsing", "n_", ".json");
  const auto unsure = files_in(conformance / "json" / "test_parsing", "i_", ".json");
  files.insert(files.end(), unsure.begin(), unsure.end());
  for (const fs::path& path : files) {
    const std::string text = read_file(path);
    try {
      // Rejection is allowed here; only a crash or a changed printout fails.
      EXPECT_EQ(jsonc::Document::parse(text).print(), text) << path;
    } catch (const jsonc::ParseError&) {
    }
  }
}

TEST(Lossless, KeepsCommentsTrailingCommasAndLineEndings) {
  // Covers a leading CRLF, comments in every kind of trivia slot, trailing commas in an array and
  // an object, CRLF endings and a comment after the root.
  const std::string text =
      "\r\n// head\r\n{ /* a */ \"a\" /* b */ : /* c */ [1, 2, /* d */ ], // e\r\n"
      "  \"b\": {\"c\": null,},\r\n}\r\n/* tail */";
  EXPECT_EQ(jsonc::Document::parse(text).print(), text);
}

}  // namespace
