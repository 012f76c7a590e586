/*
 * Formats positions and converts byte offsets to them by counting characters and line ends from
 * the start of the text, resuming an earlier count when it can.
 */
#include "json5/position.hpp"

#include "line_tracker.hpp"

namespace json5 {

std::string at_position(Position where) {
  return " at line " + std::to_string(where.line) + " column " + std::to_string(where.column);
}

Position position_at(std::string_view text, std::size_t offset) {
  return detail::LineTracker(text).at(offset);
}

namespace detail {

Position LineTracker::at(std::size_t offset) {
  if (text_.empty()) return Position{};
  if (offset >= text_.size()) offset = text_.size() - 1;
  // Restarts only for a byte before next_ - 1, whose position current_ already holds.
  if (offset + 1 < next_) *this = LineTracker(text_);
  for (; next_ <= offset; ++next_) {
    const auto byte = static_cast<unsigned char>(text_[next_]);
    if (line_ended_) {
      ++current_.line;
      current_.column = 0;
      line_ended_ = false;
    }
    if ((byte & 0xC0) != 0x80) ++current_.column;  // continuation bytes share their character
    const bool lone_cr = byte == '\r' && (next_ + 1 == text_.size() || text_[next_ + 1] != '\n');
    line_ended_ = byte == '\n' || lone_cr;
  }
  return current_;
}

}  // namespace detail
}  // namespace json5
