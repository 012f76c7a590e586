/*
 * Tests dotenv::parse against a table of inputs with their expected entries, a table of malformed
 * inputs with their exact messages, and a guard against substituted values that grow without
 * bound. It also tests dotenv::parse_file on real files written to a temporary directory for each
 * test. The Parse suite sets one environment variable and removes another before its cases run, so
 * substitution from the environment gives known results. Operating-system access goes through the
 * dotenv::test helpers, so the same tests build on POSIX and Windows. PrintTo lets GoogleTest show
 * entries as key=value in failure output.
 */
#include "dotenv/parse.hpp"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "system.hpp"

namespace dotenv {
void PrintTo(const Entry& entry, std::ostream* out) {
  *out << entry.key << "=" << entry.value;
}
}  // namespace dotenv

namespace {

using Entries = std::vector<dotenv::Entry>;

// The name becomes the suffix of the generated test name, so each name must be unique and usable
// as an identifier.
struct ParseCase {
  std::string name;
  std::string text;
  Entries expected;
};

class Parse : public testing::TestWithParam<ParseCase> {
 protected:
  // Runs once before every case in the suite; removing DOTENV_TEST_UNSET ensures a value inherited
  // from the calling shell cannot leak into the substitution cases.
  static void SetUpTestSuite() {
    dotenv::test::set_env("DOTENV_TEST_FROM_ENV", "env value");
    dotenv::test::unset_env("DOTENV_TEST_UNSET");
  }
};

TEST_P(Parse, ReadsEntriesInFileOrder) {
  // Entries must match in order and count, and duplicate keys count separately.
  EXPECT_EQ(dotenv::parse(GetParam().text), GetParam().expected);
}

// Among the cases: a # starts a comment only after white space, so "B=x#c" keeps "x#c"; "P=$P:/b"
// reads the earlier P=/a and gives "/a:/b"; an unset variable substitutes as nothing, so
// "${DOTENV_TEST_UNSET}!" gives "!"; CRLF line endings and a leading UTF-8 byte order mark are
// dropped. The lambda names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Table, Parse,
    testing::Values(
        ParseCase{"Plain", "A=1\nB=two words\n", {{"A", "1"}, {"B", "two words"}}},
        ParseCase{"DuplicatesKeptInOrder", "A=1\nB=2\nA=3", {{"A", "1"}, {"B", "2"}, {"A", "3"}}},
        ParseCase{"BlankLinesAndComments", "\n  \n# c\n  # indented\nA=1\n\n", {{"A", "1"}}},
        ParseCase{"ExportPrefix",
                  "export A=1\nexport\tB=2\nexport=3",
                  {{"A", "1"}, {"B", "2"}, {"export", "3"}}},
        ParseCase{"SpacesAroundKeyAndEquals", "  A = 1  \n\tB\t=\t2\t", {{"A", "1"}, {"B", "2"}}},
        ParseCase{"KeyCharacters", "_a.B_9=x", {{"_a.B_9", "x"}}},
        ParseCase{"EmptyValues",
                  "A=\nB=  \nC= # comment\nD=\"\"\nE=''",
                  {{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}, {"E", ""}}},
        ParseCase{"CommentAfterUnquotedNeedsWhiteSpace",
                  "A=x #c\nB=x#c\nC=#c\nD=x\t# c",
                  {{"A", "x"}, {"B", "x#c"}, {"C", "#c"}, {"D", "x"}}},
        ParseCase{"QuotesInsideUnquotedAreLiteral", "A=it's \"x\"", {{"A", "it's \"x\""}}},
        ParseCase{
            "SingleQuotedLiteral", "A='a \\n $B ${B} # x'  # c", {{"A", "a \\n $B ${B} # x"}}},
        ParseCase{"DoubleQuotedEscapes", R"(A="a\nb\tc\\d\"e\$f" # c)", {{"A", "a\nb\tc\\d\"e$f"}}},
        ParseCase{"DoubleQuotedKeepsHashAndSpaces", "A=\" x # y \"", {{"A", " x # y "}}},
        ParseCase{"MultiLineDoubleQuoted",
                  "A=\"line1\nline2\r\nline3\"\nB=after",
                  {{"A", "line1\nline2\nline3"}, {"B", "after"}}},
        ParseCase{"MultiLineSingleQuoted", "A='x\n  y'", {{"A", "x\n  y"}}},
        ParseCase{"SubstituteEarlierEntries",
                  "A=1\nB=$A-${A}\nC=\"[$B]\"\nA=2\nD=$A",
                  {{"A", "1"}, {"B", "1-1"}, {"C", "[1-1]"}, {"A", "2"}, {"D", "2"}}},
        ParseCase{"SubstituteNameEndsAtNonNameCharacter",
                  "A=1\nB=$A.x$A_y${A}z",
                  {{"A", "1"}, {"B", "1.x1z"}}},
        ParseCase{"SubstituteFromEnvironment",
                  "A=$DOTENV_TEST_FROM_ENV\nB=\"${DOTENV_TEST_UNSET}!\"",
                  {{"A", "env value"}, {"B", "!"}}},
        ParseCase{"EarlierEntryBeatsEnvironment",
                  "DOTENV_TEST_FROM_ENV=file\nA=$DOTENV_TEST_FROM_ENV",
                  {{"DOTENV_TEST_FROM_ENV", "file"}, {"A", "file"}}},
        ParseCase{"SelfReferenceUsesEarlierValue", "P=/a\nP=$P:/b", {{"P", "/a"}, {"P", "/a:/b"}}},
        ParseCase{"LiteralDollar", "A=$ $1 cost$\nB=\"$\"", {{"A", "$ $1 cost$"}, {"B", "$"}}},
        ParseCase{"SubstitutedBlanksNotTrimmed", "S=\" \"\nA=x$S", {{"S", " "}, {"A", "x "}}},
        ParseCase{"CrlfLines", "A=1\r\nB=2\r\n", {{"A", "1"}, {"B", "2"}}},
        ParseCase{"ByteOrderMark",
                  "\xEF\xBB\xBF"
                  "A=1",
                  {{"A", "1"}}}),
    [](const auto& info) { return info.param.name; });

// message holds everything after "invalid .env entry on line ", starting with the line number.
struct ErrorCase {
  std::string text;
  std::string message;
};

class Malformed : public testing::TestWithParam<ErrorCase> {};

TEST_P(Malformed, NamesTheLineAndTheFault) {
  try {
    dotenv::parse(GetParam().text);
    // Reached only when parse returns instead of throwing.
    FAIL() << "no error for " << GetParam().text;
  } catch (const dotenv::Error& e) {
    EXPECT_EQ(e.what(), "invalid .env entry on line " + GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Malformed,
    testing::Values(ErrorCase{"A=1\nJUSTAKEY\n", "2: expected '=' after the key 'JUSTAKEY'"},
                    ErrorCase{"=1", "1: expected a key, found '='"},
                    ErrorCase{"export ", "1: expected a key"},
                    ErrorCase{"1A=x", "1: the key '1A' starts with a digit"},
                    ErrorCase{"MY-KEY=x", "1: invalid character '-' after the key 'MY'"},
                    ErrorCase{"A B=x", "1: invalid character 'B' after the key 'A'"},
                    ErrorCase{"\xC3\xA9=x", "1: expected a key, found byte 0xC3"},
                    ErrorCase{"A=1\nB=\"open\nC=2\n", "2: unterminated double-quoted value"},
                    ErrorCase{"A='open", "1: unterminated single-quoted value"},
                    ErrorCase{"A=\"x\" y", "1: unexpected 'y' after the closing quote"},
                    ErrorCase{"A=\"a\nb\\q\"", "2: unknown escape '\\q' in a double-quoted value"},
                    ErrorCase{"A=${B", "1: unterminated '${' in the value"},
                    ErrorCase{"A=${}", "1: invalid variable name '${}'"},
                    ErrorCase{"A=\"${B:-x}\"", "1: invalid variable name '${B:-x}'"}));

// Each line doubles A, so after 40 lines the value would hold 2^40 bytes, about 1 TiB. parse must
// throw before it builds a value that large.
TEST(Substitution, StopsValuesThatDoubleOnEveryLine) {
  std::string text = "A=x\n";
  for (int i = 0; i < 40; ++i)
    text += "A=$A$A\n";
  try {
    dotenv::parse(text);
    FAIL();
  } catch (const dotenv::Error& e) {
    // Only a fragment of the message is checked, and the whole text is printed when it is missing.
    EXPECT_NE(std::string(e.what()).find("substituted values grow too large"), std::string::npos)
        << e.what();
  }
}

class ParseFile : public testing::Test {
 protected:
  // Joining the process id and the test name keeps parallel test processes and separate tests out
  // of each other's directories.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("dotenv_test_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  // Removes the directory and everything written into it, even after a failed test.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path write(const std::string& name, const std::string& content) {
    std::filesystem::path path = dir_ / name;
    // Binary mode writes the bytes exactly as given, with no newline translation on Windows.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::filesystem::path dir_;
};

TEST_F(ParseFile, ReadsTheFile) {
  EXPECT_EQ(dotenv::parse_file(write(".env", "A=1\nB=\"x\ny\"\n")),
            (Entries{{"A", "1"}, {"B", "x\ny"}}));
}

TEST_F(ParseFile, NamesThePathOfAMalformedEntry) {
  std::filesystem::path path = write(".env", "A=1\nB\n");
  try {
    dotenv::parse_file(path);
    FAIL();
  } catch (const dotenv::ReadError&) {
    FAIL() << "a malformed entry is not a read error";
  } catch (const dotenv::Error& e) {
    // parse_file adds the quoted path before the line number.
    EXPECT_EQ(e.what(), "invalid .env entry in '" + path.string() +
                            "' on line 2: expected '=' after the key 'B'");
  }
}

TEST_F(ParseFile, FailsWithReadErrorForMissingFileAndDirectory) {
  std::filesystem::path missing = dir_ / "missing";
  try {
    dotenv::parse_file(missing);
    FAIL();
  } catch (const dotenv::ReadError& e) {
    // The expected text comes from the platform helper, so it matches strerror on POSIX and the
    // system message on Windows.
    EXPECT_EQ(e.what(),
              "cannot read '" + missing.string() + "': " + dotenv::test::missing_file_message());
  }
  // Opening a directory as a file must also fail as a read error.
  EXPECT_THROW(dotenv::parse_file(dir_), dotenv::ReadError);
}

}  // namespace
