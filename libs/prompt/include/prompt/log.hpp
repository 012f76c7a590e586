#pragma once

#include <string>
#include <string_view>

#include <prompt/style.hpp>

namespace prompt::log {

/// The kinds of log line, each with its own glyph and colour.
enum class Kind { remark, info, success, warning, error };

/// The log line as drawn: a bar line, then the glyph and the text wrapped to the style's width,
/// continuation lines behind the bar. Ends with a line break.
std::string format(Kind kind, std::string_view text, const Style& style);

/// Writes the log line to standard error in one piece, under the kit's output lock.
void write(Kind kind, std::string_view text);

/// A remark line ("├"). Multi-line text continues behind the bar; wrapped to the terminal width.
void remark(std::string_view text);
/// An info line ("●").
void info(std::string_view text);
/// A success line ("◆").
void success(std::string_view text);
/// A warning line ("▲").
void warning(std::string_view text);
/// An error line ("■").
void error(std::string_view text);

}  // namespace prompt::log
