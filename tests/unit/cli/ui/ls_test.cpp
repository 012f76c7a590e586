#include "cli/ui/ls.hpp"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/term.hpp"

namespace fennowick::cli::ui::ls {
namespace {

struct WrapCase {
  const char* text;
  std::size_t width;
  const char* indent;
  const char* wrapped;
};

class WrapText : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapText, FillsLinesGreedilyByCharacters) {
  const auto& c = GetParam();
  EXPECT_EQ(wrap_text(c.text, c.width, c.indent), c.wrapped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrapText,
    testing::Values(WrapCase{"aaa bbb ccc", 7, "  ", "aaa bbb\n  ccc"},
                    WrapCase{"  aaa \t bbb\n\nccc ", 7, "  ", "aaa bbb\n  ccc"},
                    WrapCase{"aaa bbb ccc", 11, "  ", "aaa bbb ccc"},
                    // The indent counts toward the width of its line.
                    WrapCase{"aa bb cc dd", 5, "--", "aa bb\n--cc\n--dd"},
                    WrapCase{"tiny enormousword x", 6, " ", "tiny\n enormousword\n x"},
                    WrapCase{"enormousword", 3, " ", "enormousword"}, WrapCase{"", 10, " ", ""},
                    WrapCase{" \n\t", 10, " ", ""},
                    // Lengths count characters, whatever their width on screen: a wide
                    // character counts one, a combining mark one.
                    WrapCase{"\xe6\xbc\xa2\xe5\xad\x97 \xe6\xbc\xa2\xe5\xad\x97 ab", 7, "",
                             "\xe6\xbc\xa2\xe5\xad\x97 \xe6\xbc\xa2\xe5\xad\x97\nab"},
                    WrapCase{"e\u0301e\u0301e\u0301 e\u0301e\u0301e\u0301", 7, "",
                             "e\u0301e\u0301e\u0301\ne\u0301e\u0301e\u0301"},
                    // Any Unicode white space separates words.
                    WrapCase{"aaa\xc2\xa0"
                             "bbb\xe3\x80\x80"
                             "ccc",
                             3, "", "aaa\nbbb\nccc"}));

// CI mode for the life of the scope, as it was after it.
class CiModeScope {
 public:
  CiModeScope() { utils::term::set_ci_mode(true); }
  ~CiModeScope() { utils::term::set_ci_mode(before_); }
  CiModeScope(const CiModeScope&) = delete;
  CiModeScope& operator=(const CiModeScope&) = delete;

 private:
  bool before_ = utils::term::ci_mode();
};

// The printer in a run that is not interactive, so that rows go to the stream.
std::string printed(const std::vector<ListItem>& items, ShowContent content, std::size_t name_width,
                    std::size_t terminal_width) {
  const CiModeScope ci;
  std::ostringstream out;
  print_items(out, items, content, name_width, terminal_width);
  return out.str();
}

ListItem item(std::string name, std::string description, std::string content = "") {
  return ListItem{std::move(name), std::move(description), std::move(content), Json::object()};
}

TEST(PrintItems, DescriptionsAreCutToTheTextWidth) {
  // 40 columns, a 10-byte name column: 27 columns of text.
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
  const std::string twenty_seven = thirty.substr(0, 27);
  const std::string wide = "\xc3\xa9" + std::string(29, 'x');  // 30 characters, 31 bytes
  EXPECT_EQ(printed({item("longername", thirty), item("a", twenty_seven), item("\xc3\xa9", wide)},
                    ShowContent::no, 10, 40),
            "longername — " + thirty.substr(0, 26) + "…\n" + "a          — " + twenty_seven + "\n" +
                "\xc3\xa9          — " + wide.substr(0, 27) + "…\n");
  // Names too long for the terminal leave the least text width: ten characters.
  EXPECT_EQ(printed({item("n", thirty)}, ShowContent::no, 50, 40),
            "n" + std::string(49, ' ') + " — " + thirty.substr(0, 9) + "…\n");
  EXPECT_EQ(printed({item("n", "")}, ShowContent::no, 1, 80), "n — \n");
}

TEST(PrintItems, ContentIsWrappedUnderTheDescriptionWithoutBlankLines) {
  const std::vector<ListItem> items = {
      item("ab", "one two three four", "First line of the body\r\n\r\n  \nsecond\n"),
      item("abcd", "short", " \n\t\n")};
  // 20 columns, a 4-byte name column: 13 columns of text.
  EXPECT_EQ(printed(items, ShowContent::yes, 4, 20),
            "ab   — one two three\n"
            "       four\n"
            "       First line of\n"
            "        the body\n"
            "       second\n"
            "abcd — short\n");
}

}  // namespace
}  // namespace fennowick::cli::ui::ls
