#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace prompt {

/// Reads an environment variable: its value, or nullopt when it is unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

/// The process environment as an EnvLookup (std::getenv).
std::optional<std::string> process_env(std::string_view name);

/// Whether styling goes on standard error: NO_COLOR set gives off; else CLICOLOR_FORCE set and
/// not "0" gives on; else CLICOLOR "0" or TERM "dumb" gives off; else on iff stderr is a terminal.
bool colors_enabled(const EnvLookup& env, bool stderr_is_terminal);

/// colors_enabled() for the process environment and the real standard error.
bool colors_enabled();

/// Whether the Unicode glyphs can be shown: false when TERM is "dumb" or "linux" (the Linux
/// console font lacks most of them); else true iff the first non-empty of LC_ALL, LC_CTYPE and
/// LANG names the UTF-8 code set ("UTF-8" or "utf8", any case). No locale at all gives false.
bool unicode_enabled(const EnvLookup& env);

/// unicode_enabled() for the process environment.
bool unicode_enabled();

/// Whether the terminal can move the cursor and redraw in place: false when TERM is "dumb".
bool cursor_control_enabled(const EnvLookup& env);

/// cursor_control_enabled() for the process environment.
bool cursor_control_enabled();

/// Columns of the controlling terminal (/dev/tty, so redirected output does not matter); 80
/// when there is none or its size cannot be read.
std::size_t terminal_width();

/// What output is drawn with: colours on or off, Unicode glyphs or their fallbacks, width.
struct Style {
  bool colors = false;
  bool unicode = true;
  std::size_t width = 80;
};

/// The style in effect now: colors_enabled(), unicode_enabled(), terminal_width().
Style current_style();

/// Colours and attributes that output is painted with.
enum class Color { dim, bold, inverse, strikethrough, red, green, yellow, blue, magenta, cyan };

/// The text wrapped in the colour's escape sequence and a reset when `style.colors` is on,
/// else the text unchanged.
std::string paint(std::string_view text, Color color, const Style& style);

}  // namespace prompt
