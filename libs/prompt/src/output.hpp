#pragma once

// Every byte the kit writes goes through here, under one process-wide lock, so that lines
// from several threads and the spinner's live line never mix.

#include <string>
#include <string_view>

namespace prompt::output {

/// Writes the block (whole lines) to standard error in one piece. A live line on screen is
/// cleared first and drawn again below the block.
void write(std::string_view block);

/// Shows `line` (no line break) as the live line at the bottom, replacing the previous one.
void set_live(std::string line);

/// Removes the live line from the screen, then writes `block` in its place.
void end_live(std::string_view block);

}  // namespace prompt::output
