#pragma once

#include <string>
#include <string_view>

#include <prompt/style.hpp>

namespace prompt {

/// The opening line: the start of the bar and the title.
std::string format_intro(std::string_view title, const Style& style);
/// The closing line: a bar line, then the end of the bar and the message, then an empty line.
std::string format_outro(std::string_view message, const Style& style);
/// The cancel-style closing line: like the closing line, the message in red.
std::string format_outro_cancel(std::string_view message, const Style& style);
/// A note: the title in the top border of a box that holds the body's lines, wrapped; a title
/// too wide for the border is cut with an ellipsis. Painted text is measured by what it shows.
std::string format_note(std::string_view title, std::string_view body, const Style& style);

/// Writes the opening line to standard error.
void intro(std::string_view title);
/// Writes the closing line to standard error.
void outro(std::string_view message);
/// Writes the cancel-style closing line to standard error.
void outro_cancel(std::string_view message);
/// Writes a note to standard error.
void note(std::string_view title, std::string_view body);

}  // namespace prompt
