#pragma once

// What one prompt draws: its lines and where the cursor goes, built from shared parts.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <prompt/style.hpp>

namespace prompt {

/// Where a prompt is in its life; each draws differently.
enum class Phase { active, submitted, cancelled };

/// A cell of a frame: row from the top, column from the left.
struct Position {
  std::size_t row = 0;
  std::size_t column = 0;
};

/// The lines of a prompt (no line breaks in them, none wider than the style's width) and the
/// cursor position, absent to hide the cursor.
struct Frame {
  std::vector<std::string> lines;
  std::optional<Position> cursor;
};

/// A frame opened with a bar line and the message behind the glyph of the phase, wrapped.
Frame open_frame(std::string_view message, Phase phase, const Style& style);

/// Adds a row behind the bar: "│  " then the text, which must fit the width.
void add_row(Frame& frame, std::string_view text, const Style& style);

/// Adds the answer of a finished prompt: dimmed when submitted, struck through when cancelled;
/// wrapped behind the bar. An empty answer shows a dimmed "none" when submitted, nothing when
/// cancelled.
void add_answer(Frame& frame, std::string_view text, Phase phase, const Style& style);

/// Closes an active frame with the end of the bar, or with a warning line when `warning` is
/// not empty.
void close_frame(Frame& frame, std::string_view warning, const Style& style);

}  // namespace prompt
