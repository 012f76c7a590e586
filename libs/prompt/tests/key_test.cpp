#include <string>

#include <gtest/gtest.h>
#include <prompt/input.hpp>
#include <prompt/multiselect.hpp>
#include <prompt/select.hpp>

#include "pty_child.hpp"
#include "sample_items.hpp"

// How typed bytes become keys: bytes that cannot be text cost nothing but themselves, Alt and a
// key is the key, and lists take the keys that move far.
namespace {

std::string typed_into_input(std::string_view keys) {
  PtyChild child([] { return prompt::input("Name?"); });
  child.wait_for("└");
  child.type(keys);
  return child.finish();
}

TEST(Keys, ABadByteIsDroppedAlone) {
  const struct {
    std::string keys;
    std::string expected;
  } cases[] = {
      {"\xc3\xc3\xa9x\r", "\xc3\xa9x"},  // a lead byte, then é
      {"\xe2\x82"
       "a\r",
       "a"},               // a character cut short
      {"\xa9ok\r", "ok"},  // a continuation byte alone
      {"\xc0\xaf"
       "z\r",
       "z"},                     // an overlong form
      {"\xed\xa0\x80s\r", "s"},  // a surrogate
      {"\xf4\x90\x80\x80"
       "t\r",
       "t"},  // past U+10FFFF
      {"\xff\xfe"
       "\xe6\x97\xa5\r",
       "\xe6\x97\xa5"},  // bytes no UTF-8 has, then 日
  };
  for (const auto& c : cases)
    EXPECT_EQ(typed_into_input(c.keys), c.expected) << testing::PrintToString(c.keys);
}

TEST(Keys, AltAndAKeyIsTheKeyAlone) {
  // Terminals send Alt and a key as Esc and the key: typed at once, Esc is no key of its own.
  const struct {
    std::string keys;
    std::string expected;
  } cases[] = {
      {"lorem59\x1b"
       "clear\r",
       "lorem59clear"},
      {"ab\x1b\x1b[D"
       "X\r",
       "aXb"},                   // Alt and Left
      {"x\x1b\r", "x"},          // Alt and Enter
      {"x\x1b\x1b", "aborted"},  // Alt and Esc: Esc
      {"y\x1b\x03", "aborted"},  // Alt and Ctrl-C: Ctrl-C
  };
  for (const auto& c : cases)
    EXPECT_EQ(typed_into_input(c.keys), c.expected) << testing::PrintToString(c.keys);
}

TEST(Keys, ListsTakeHomeEndAndPageKeys) {
  constexpr std::string_view home = "\x1b[H", end = "\x1b[F", home_vt = "\x1b[1~",
                             end_vt = "\x1b[4~", page_up = "\x1b[5~", page_down = "\x1b[6~";
  auto keys = [](std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view part : parts)
      out.append(part);
    return out;
  };
  // Twenty items, five rows at a time: a page is five items, and stops at the ends.
  const struct {
    std::string keys;
    std::string expected;
  } cases[] = {
      {keys({end}), "i20"},
      {keys({end, home}), "i1"},
      {keys({end_vt, "k", home_vt}), "i1"},
      {keys({page_down}), "i6"},
      {keys({page_down, page_down, page_down, page_down, page_down}), "i20"},
      {keys({end, page_up}), "i15"},
      {keys({"j", page_up}), "i1"},
      {keys({page_down, "j", page_up}), "i2"},
  };
  for (const auto& c : cases) {
    PtyChild child(
        [] { return join(prompt::multiselect("Tools?", numbered(20), {}, {.max_rows = 5})); });
    child.wait_for("└");
    child.type(c.keys + " \r");
    EXPECT_EQ(child.finish(), c.expected) << testing::PrintToString(c.keys);
  }
  // A list shown whole pages by all of it.
  for (const auto& [key, expected] :
       {std::pair{end, "lemon"}, {page_down, "lemon"}, {page_up, "vanilla"}}) {
    PtyChild child([] { return prompt::select("Flavour?", flavours, "mint"); });
    child.wait_for("└");
    child.type(std::string(key) + "\r");
    EXPECT_EQ(child.finish(), expected);
  }
}

TEST(Keys, PageDownMovesTheWindowAPage) {
  PtyChild child(
      [] { return join(prompt::multiselect("Tools?", numbered(20), {}, {.max_rows = 3})); });
  child.wait_for("└");
  child.type("\x1b[6~");
  child.wait_for("› ◻ Item 4");
  child.wait_for("└");
  EXPECT_EQ(child.screen(),
            "│\n◆  Tools?\n│  ...\n│    ◻ Item 2\n│    ◻ Item 3\n│  › ◻ Item 4\n│  ...\n└\n");
  child.type("\r");
  EXPECT_EQ(child.finish(), "");
}

}  // namespace
