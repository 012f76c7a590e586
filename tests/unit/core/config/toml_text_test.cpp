/*
 * Checks the helpers that write TOML keys and basic strings. A key stays bare only when it is
 * non-empty and made of ASCII letters, digits, `-` and `_`; otherwise it is quoted like a string.
 * Strings escape quotes, backslashes and control characters and copy other bytes, UTF-8 included.
 */
#include "core/config/toml_text.hpp"

#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace fennowick::core::config {
namespace {

TEST(TomlKey, BareOnlyWhenTomlAllowsIt) {
  struct Case {
    std::string key;
    bool bare;
    const char* written;
  };
  const Case cases[] = {
      {"plain", true, "plain"},
      {"A-z_0-9", true, "A-z_0-9"},
      {"", false, "\"\""},
      {"with space", false, "\"with space\""},
      {"dotted.key", false, "\"dotted.key\""},
      {"caf\xC3\xA9", false, "\"caf\xC3\xA9\""},
      {"quo\"te", false, "\"quo\\\"te\""},
      {"a+b", false, "\"a+b\""},
      {"a/b", false, "\"a/b\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_bare_key(c.key), c.bare) << c.key;
    // The key is appended to `out`, so an empty string shows exactly what was written.
    std::string out;
    append_toml_key(out, c.key);
    EXPECT_EQ(out, c.written) << c.key;
  }
}

TEST(TomlString, EscapesWhatABasicStringCannotHoldAndCopiesTheRest) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"/w/with space/.alpha/review.md", R"("/w/with space/.alpha/review.md")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("nul\0bell\a del\x7F", 14), R"("nul\u0000bell\u0007 del\u007F")"},
      {"caf\xC3\xA9 \"end", "\"caf\xC3\xA9 \\\"end\""},
      {"\"", R"("\"")"},
  };
  for (const auto& [text, written] : cases) {
    // A prefix is already in place, so the helper must append and not overwrite.
    std::string out = "x = ";
    append_toml_string(out, text);
    EXPECT_EQ(out, "x = " + written) << text;
  }
}

}  // namespace
}  // namespace fennowick::core::config
