/*
 * Tests the colour and Unicode decisions against made-up environments, the glyph table and
 * paint(). lookup() turns a std::map into the EnvLookup function these take.
 */
#include <map>

#include <gtest/gtest.h>
#include <prompt/glyph.hpp>
#include <prompt/style.hpp>

namespace {

using Env = std::map<std::string, std::string, std::less<>>;

// The lambda holds env by reference, so the map must outlive every call; each case array stays
// alive through its loop.
prompt::EnvLookup lookup(const Env& env) {
  return [&env](std::string_view name) -> std::optional<std::string> {
    // find takes the string_view directly because Env's std::less<> comparator is transparent.
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

struct ColorCase {
  Env env;
  bool terminal;
  bool expected;
};

TEST(Style, ColorRulesFollowTheEnvironment) {
  // From the rows: NO_COLOR, even empty, beats CLICOLOR_FORCE; CLICOLOR_FORCE=1 gives colours off
  // a terminal even with TERM=dumb; CLICOLOR=0 and TERM=dumb turn them off on one.
  const ColorCase cases[] = {
      {{}, true, true},
      {{}, false, false},
      {{{"NO_COLOR", ""}}, true, false},
      {{{"NO_COLOR", "1"}, {"CLICOLOR_FORCE", "1"}}, true, false},
      {{{"CLICOLOR_FORCE", "1"}}, false, true},
      {{{"CLICOLOR_FORCE", "0"}}, false, false},
      {{{"CLICOLOR_FORCE", "1"}, {"TERM", "dumb"}}, false, true},
      {{{"CLICOLOR", "0"}}, true, false},
      {{{"CLICOLOR", "1"}}, false, false},
      {{{"TERM", "dumb"}}, true, false},
      {{{"TERM", "xterm-256color"}}, true, true},
  };
  for (const ColorCase& c : cases) {
    EXPECT_EQ(prompt::colors_enabled(lookup(c.env), c.terminal), c.expected)
        << "case " << (&c - cases);
  }
}

struct UnicodeCase {
  Env env;
  bool expected;
};

TEST(Style, UnicodeNeedsAUtf8LocaleAndACapableTerminal) {
  // From the rows: a non-empty LC_ALL wins over LANG, an empty one falls through to LC_CTYPE, and
  // TERM linux or dumb rules Unicode out even with a UTF-8 locale.
  const UnicodeCase cases[] = {
      {{{"LANG", "en_US.UTF-8"}}, true},
      {{{"LANG", "de_DE.utf8"}, {"TERM", "xterm"}}, true},
      {{{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, false},
      {{{"LC_ALL", ""}, {"LC_CTYPE", "C.UTF-8"}, {"LANG", "C"}}, true},
      {{{"LANG", "C"}}, false},
      {{}, false},
      {{{"LANG", "en_US.UTF-8"}, {"TERM", "linux"}}, false},
      {{{"LANG", "en_US.UTF-8"}, {"TERM", "dumb"}}, false},
  };
  for (const UnicodeCase& c : cases) {
    EXPECT_EQ(prompt::unicode_enabled(lookup(c.env)), c.expected) << "case " << (&c - cases);
  }
}

TEST(Style, LogGlyphsAndTheirFallbacks) {
  using prompt::Charset;
  using prompt::Glyph;
  const struct {
    Glyph glyph;
    std::string_view unicode;
    std::string_view fallback;
  } cases[] = {
      {Glyph::remark, "├", "+"},  {Glyph::info, "●", "•"},  {Glyph::success, "◆", "*"},
      {Glyph::warning, "▲", "!"}, {Glyph::error, "■", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(prompt::glyph(c.glyph, Charset::unicode), c.unicode);
    EXPECT_EQ(prompt::glyph(c.glyph, Charset::fallback), c.fallback);
  }
}

TEST(Style, PaintOnlyWithColors) {
  // 31 is the red foreground code and 0 resets every attribute.
  EXPECT_EQ(prompt::paint("hi", prompt::Color::red, {.colors = true}), "\x1b[31mhi\x1b[0m");
  EXPECT_EQ(prompt::paint("hi", prompt::Color::red, {.colors = false}), "hi");
}

}  // namespace
