/*
 * Emulates just enough of a terminal for the prompt tests. feed() splits bytes into carriage
 * returns, line feeds, CSI sequences and UTF-8 characters; put() places characters in a grid of
 * cells, and apply_csi() moves the cursor or erases. Rows past the height scroll by advancing
 * top_, and the rows above it stay as scrollback. Each row records whether it wrapped, so resize()
 * can rejoin rows into lines through reflow() and split them again at the new width. text()
 * flattens the whole grid, scrollback included.
 */
#include "screen.hpp"

#include <algorithm>
#include <cstdlib>

#include <prompt/text.hpp>

namespace {

// Gives a sequence's byte count from its lead byte; 0xE2 gives 3. A continuation or invalid byte
// counts as one, so feed() always advances.
std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xe0) == 0xc0) return 2;
  if ((lead & 0xf0) == 0xe0) return 3;
  if ((lead & 0xf8) == 0xf0) return 4;
  return 1;
}

// Reads the leading number of the parameters; empty, a '?' form or zero give the fallback, so
// "\x1b[A" and "\x1b[0A" both move one row.
std::size_t first_param(std::string_view params, std::size_t fallback) {
  if (params.empty() || params[0] == '?') return fallback;
  std::size_t n = static_cast<std::size_t>(std::atoi(std::string(params).c_str()));
  return n == 0 ? fallback : n;
}

void blank(std::vector<std::string>& row, std::size_t from) {
  for (std::size_t i = from; i < row.size(); ++i)
    row[i].assign(1, ' ');
}

}  // namespace

// Grows the grid lazily so the cursor's row exists and is columns_ cells wide, and keeps wrapped_
// as long as cells_, since callers index wrapped_[row_] right after.
std::vector<std::string>& Screen::row() {
  if (cells_.size() <= row_) cells_.resize(row_ + 1);
  if (wrapped_.size() < cells_.size()) wrapped_.resize(cells_.size(), false);
  auto& r = cells_[row_];
  if (r.size() < columns_) r.resize(columns_, " ");
  return r;
}

// Keeps the cursor on the screen: rows past the bottom edge scroll the top ones away.
void Screen::follow_cursor() {
  // With 24 rows and the cursor reaching row 30, top_ becomes 7, so rows 7 to 30 are the visible
  // ones.
  if (rows_ != 0 && row_ >= top_ + rows_) top_ = row_ + 1 - rows_;
}

void Screen::line_feed() {
  ++row_;
  follow_cursor();
}

void Screen::put(std::string_view character, std::size_t width) {
  // A character that does not fit the rest of the row marks that row wrapped and goes on at column
  // 0 of the next; row() runs first so wrapped_ has an entry for row_.
  if (col_ + width > columns_) {
    row();
    wrapped_[row_] = true;
    line_feed();
    col_ = 0;
  }
  auto& r = row();
  r[col_] = std::string(character);
  // A wide character leaves empty strings in the cells it covers, so text() joins it back without
  // padding.
  for (std::size_t i = 1; i < width && col_ + i < columns_; ++i)
    r[col_ + i] = "";
  col_ += width;
}

void Screen::apply_csi(std::string_view params, char final_byte) {
  const std::size_t n = first_param(params, 1);
  switch (final_byte) {
    case 'A':
      // Cursor up stops at top_, so the scrollback is out of reach: 5 up from top_ + 2 lands on
      // top_.
      row_ = row_ >= top_ + n ? row_ - n : top_;
      break;
    case 'B':
      row_ += n;
      // Only with a height is cursor down held to the last visible row; without one the grid just
      // grows.
      if (rows_ != 0) row_ = std::min(row_, top_ + rows_ - 1);
      break;
    case 'C':
      col_ = std::min(col_ + n, columns_ - 1);
      break;
    case 'D':
      col_ = col_ >= n ? col_ - n : 0;
      break;
    case 'G':
      // Columns here are one-based; first_param never returns 0, so n - 1 cannot underflow.
      col_ = n - 1;
      break;
    case 'K': {
      auto& r = row();
      const std::size_t from = first_param(params, 0) == 2 ? 0 : col_;
      blank(r, from);
      // Erasing a whole row also forgets that it was wrapped.
      if (from == 0) wrapped_[row_] = false;
      break;
    }
    // Erase below blanks the rest of the cursor's row and drops every row under it, so no old
    // frame stays below the cursor.
    case 'J': {
      auto& r = row();
      blank(r, col_);
      if (cells_.size() > row_ + 1) cells_.resize(row_ + 1);
      wrapped_.resize(row_ + 1);
      wrapped_[row_] = false;
      break;
    }
    default:
      break;  // colours, cursor visibility
  }
}

void Screen::feed(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const char c = bytes[i];
    if (c == '\r') {
      col_ = 0;
      ++i;
    } else if (c == '\n') {
      line_feed();
      ++i;
    } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e))
        ++end;
      if (end == bytes.size()) return;
      apply_csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
      i = end + 1;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      ++i;
    } else {
      // The length is capped at the bytes left, so a sequence cut at the end of the chunk is not
      // read past.
      const std::size_t len =
          std::min(utf8_length(static_cast<unsigned char>(c)), bytes.size() - i);
      const std::string_view ch = bytes.substr(i, len);
      put(ch, prompt::display_width(ch));
      i += len;
    }
  }
}

void Screen::resize(std::size_t columns, std::size_t rows) {
  reflow(columns);
  // Shrinking keeps the cursor on screen by pushing only as many rows into the scrollback as
  // needed: from 24 to 10 rows with the cursor at top_ + 15, top_ moves down by 6.
  if (rows_ != 0 && rows != 0 && rows < rows_) {
    // The rows below the cursor go first, then the top ones.
    const std::size_t last = top_ + rows - 1;
    if (row_ > last) top_ += row_ - last;
  } else if (rows_ != 0 && rows > rows_) {
    // Growing brings back at most top_ rows from the scrollback: with top_ at 7, going from 10 to
    // 24 rows brings back all 7.
    top_ -= std::min(top_, rows - rows_);
  }
  rows_ = rows;
  if (rows_ == 0) top_ = 0;
  follow_cursor();
}

void Screen::reflow(std::size_t columns) {
  // Join wrapped rows into lines, noting where the cursor sits in its line and which line is
  // at the top of the screen.
  std::vector<std::vector<std::string>> lines;
  std::size_t cursor_line = 0;
  std::size_t cursor_offset = 0;
  std::size_t top_line = 0;
  bool continues = false;
  // The loop reaches row_ even past the grid, so the cursor always has a line to sit in.
  for (std::size_t r = 0; r < std::max(cells_.size(), row_ + 1); ++r) {
    if (!continues) lines.emplace_back();
    if (r == top_) top_line = lines.size() - 1;
    if (r == row_) {
      cursor_line = lines.size() - 1;
      cursor_offset = lines.back().size() + col_;
    }
    std::vector<std::string> cells = r < cells_.size() ? cells_[r] : std::vector<std::string>();
    // Trailing blanks are trimmed only where a line ends; on a wrapped row they are real spaces
    // inside the line.
    continues = r < wrapped_.size() && wrapped_[r];
    if (!continues)
      while (!cells.empty() && cells.back() == " ")
        cells.pop_back();
    lines.back().insert(lines.back().end(), cells.begin(), cells.end());
  }
  columns_ = columns;
  cells_.clear();
  wrapped_.clear();
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const auto& line = lines[l];
    const std::size_t first_row = cells_.size();
    if (l == top_line) top_ = first_row;
    // A line takes ceil(length / columns) rows, at least one: 130 cells at 60 columns give 3 rows,
    // the first two marked wrapped.
    const std::size_t count = std::max<std::size_t>(1, (line.size() + columns - 1) / columns);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t from = i * columns;
      const std::size_t to = std::min(line.size(), from + columns);
      std::vector<std::string> cells(line.begin() + static_cast<std::ptrdiff_t>(from),
                                     line.begin() + static_cast<std::ptrdiff_t>(to));
      cells.resize(columns, " ");
      cells_.push_back(std::move(cells));
      wrapped_.push_back(i + 1 < count);
    }
    if (l == cursor_line) {
      // The cursor keeps its offset into its line: offset 75 at 40 columns puts it on the line's
      // second row, column 35.
      row_ = first_row + cursor_offset / columns;
      col_ = cursor_offset % columns;
    }
  }
  follow_cursor();
}

std::string Screen::text() const {
  std::vector<std::string> lines;
  for (const auto& r : cells_) {
    std::string line;
    for (const auto& cell : r)
      line.append(cell);
    // On an all-space line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
    // is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(std::move(line));
  }
  // Trailing empty rows are dropped, so an untouched screen gives an empty string.
  while (!lines.empty() && lines.back().empty())
    lines.pop_back();
  std::string out;
  for (const auto& line : lines)
    out.append(line).push_back('\n');
  return out;
}
