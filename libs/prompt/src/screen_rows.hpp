#pragma once

// How many screen rows drawn lines take once the terminal wraps them at its current width,
// so that a redraw goes back up exactly as far as the old lines reach.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace prompt::screen_rows {

/// Columns the drawn line shows: escape sequences take none.
std::size_t visible_width(std::string_view line);

/// The drawn line when it shows at most `width` columns, else its longest start that fits with
/// `marker` behind it (just the start when even the marker does not fit). Escape sequences
/// are kept whole and take no room; a cut line that has any ends with a reset, so no colour
/// runs on past it.
std::string fit(std::string_view line, std::size_t width, std::string_view marker);

/// Screen rows the drawn line takes at `columns` (at least one).
std::size_t of(std::string_view line, std::size_t columns);

/// Rows between the top of the first line and the cell at `column` of line `row`.
std::size_t above(const std::vector<std::string>& lines, std::size_t row, std::size_t column,
                  std::size_t columns);

/// Rows between the top of the first line and the cursor left behind the last line.
std::size_t above_end(const std::vector<std::string>& lines, std::size_t columns);

/// The text split at its line breaks.
std::vector<std::string> split(std::string_view text);

/// Goes back to the start of the row `up` rows higher and erases from there to the end of the
/// screen.
std::string clear_up(std::size_t up);

}  // namespace prompt::screen_rows
