#pragma once

#include <string>
#include <string_view>
#include <vector>

// A small terminal emulator: applies text, line breaks and the cursor and erase sequences the
// kit writes, so tests can compare what a user would see.
class Screen {
 public:
  explicit Screen(std::size_t columns) : columns_(columns) {}

  /// Applies the bytes; colour and mode sequences are ignored.
  void feed(std::string_view bytes);

  /// Changes the width, re-wrapping rows that the old width wrapped (the cursor moves with the
  /// text), as terminals that reflow do.
  void resize(std::size_t columns);

  /// The visible rows, trailing blanks of each row and trailing empty rows removed.
  std::string text() const;

 private:
  void put(std::string_view character, std::size_t width);
  void apply_csi(std::string_view params, char final_byte);
  std::vector<std::string>& row();

  std::size_t columns_;
  std::vector<std::vector<std::string>> cells_;  // one UTF-8 character (or "") per cell
  std::vector<bool> wrapped_;                    // the row continues on the next one
  std::size_t row_ = 0;
  std::size_t col_ = 0;
};
