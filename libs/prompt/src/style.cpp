/*
 * Decides how the kit draws, whether in colour, with Unicode glyphs, and at what width, from
 * environment variables and the terminal, and wraps text in SGR escape sequences. Each decision
 * reads the environment through an EnvLookup, so it can be given other values, while the overloads
 * with no lookup read the process environment. current_style gathers all three into a Style.
 */
#include "prompt/style.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "terminal.hpp"

namespace prompt {
namespace {

constexpr std::size_t default_width = 80;

bool is_set(const std::optional<std::string>& value) {
  return value.has_value();
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool names_utf8(const std::string& locale) {
  std::string l = lower(locale);
  return l.find("utf-8") != std::string::npos || l.find("utf8") != std::string::npos;
}

std::string_view sgr(Color color) {
  switch (color) {
    case Color::dim:
      return "2";
    case Color::bold:
      return "1";
    case Color::inverse:
      return "7";
    case Color::strikethrough:
      return "9";
    case Color::red:
      return "31";
    case Color::green:
      return "32";
    case Color::yellow:
      return "33";
    case Color::blue:
      return "34";
    case Color::magenta:
      return "35";
    case Color::cyan:
      return "36";
  }
  // Reached only for a value outside the listed enumerators, which then gets the reset code.
  return "0";
}

}  // namespace

std::optional<std::string> process_env(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool colors_enabled(const EnvLookup& env, bool stderr_is_terminal) {
  // NO_COLOR turns colour off whenever it is set, even when empty, and so beats CLICOLOR_FORCE;
  // with CLICOLOR_FORCE=1 and no NO_COLOR, colour is on even when standard error is no terminal.
  if (is_set(env("NO_COLOR"))) return false;
  if (auto force = env("CLICOLOR_FORCE"); force && *force != "0") return true;
  if (env("CLICOLOR") == "0") return false;
  if (env("TERM") == "dumb") return false;
  return stderr_is_terminal;
}

bool colors_enabled() {
  return colors_enabled(process_env, terminal::stderr_is_terminal());
}

bool unicode_enabled(const EnvLookup& env) {
  auto term = env("TERM");
  if (term == "dumb" || term == "linux") return false;
  // Only the first of these that is set and non-empty decides: with LC_ALL unset, LC_CTYPE="C" and
  // LANG="en_US.UTF-8", the answer is false.
  for (std::string_view name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    auto value = env(name);
    if (value && !value->empty()) return names_utf8(*value);
  }
  return false;
}

bool unicode_enabled() {
  return unicode_enabled(process_env);
}

bool cursor_control_enabled(const EnvLookup& env) {
  return env("TERM") != "dumb";
}

bool cursor_control_enabled() {
  return cursor_control_enabled(process_env);
}

std::size_t terminal_width() {
  std::size_t columns = terminal::columns();
  return columns == 0 ? default_width : columns;
}

Style current_style() {
  return Style{colors_enabled(), unicode_enabled(), terminal_width()};
}

std::string paint(std::string_view text, Color color, const Style& style) {
  if (!style.colors) return std::string(text);
  std::string out;
  // Nine extra bytes cover the longest wrapping: two for the escape and bracket, up to two for the
  // code, one for "m" and four for the reset.
  out.reserve(text.size() + 9);
  out.append("\x1b[").append(sgr(color)).append("m").append(text).append("\x1b[0m");
  return out;
}

}  // namespace prompt
