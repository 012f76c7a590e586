#pragma once

#include <string>
#include <string_view>
#include <vector>

// A small terminal emulator: applies text, line breaks and the cursor and erase sequences the
// kit writes, so tests can compare what a user would see. With a height, rows that scroll off
// the top go to a scrollback the cursor cannot reach, as on a real terminal.
class Screen {
 public:
  /// A screen of `columns`, and of `rows` rows (0: as many as the text needs).
  explicit Screen(std::size_t columns, std::size_t rows = 0) : columns_(columns), rows_(rows) {}

  /// Applies the bytes; colour and mode sequences are ignored.
  void feed(std::string_view bytes);

  /// Changes the size as terminals that reflow do: lines are re-wrapped at the new width (the
  /// cursor moves with the text, and off the bottom edge it scrolls the rows above it up); a
  /// shorter screen drops the blank rows below the cursor first, then pushes rows at the top
  /// into the scrollback; a taller one brings rows back from the scrollback.
  void resize(std::size_t columns, std::size_t rows = 0);

  /// The scrollback then the visible rows, trailing blanks of each row and trailing empty rows
  /// removed.
  std::string text() const;

 private:
  void put(std::string_view character, std::size_t width);
  void apply_csi(std::string_view params, char final_byte);
  std::vector<std::string>& row();
  void line_feed();
  void follow_cursor();
  void reflow(std::size_t columns);

  std::size_t columns_;
  std::size_t rows_;
  std::size_t top_ = 0;  // the first visible row; those above it are the scrollback
  std::vector<std::vector<std::string>> cells_;  // one UTF-8 character (or "") per cell
  std::vector<bool> wrapped_;                    // the row continues on the next one
  std::size_t row_ = 0;
  std::size_t col_ = 0;
};
