#pragma once

// Every byte the kit writes goes through here, under one process-wide lock, so that lines
// from several threads and the spinner's live text never mix.

#include <string>
#include <string_view>

namespace prompt::output {

/// Writes the block (whole lines) to standard error in one piece. Live text on screen is
/// cleared first and drawn again below the block.
void write(std::string_view block);

/// Shows `text` (lines, no final line break) as the live text at the bottom, replacing the
/// previous live text.
void set_live(std::string text);

/// Removes the live text from the screen, then writes `block` in its place.
void end_live(std::string_view block);

/// The bytes that would erase `live`, drawn as the live text, from the screen now.
std::string clear_sequence(std::string_view live);

}  // namespace prompt::output
