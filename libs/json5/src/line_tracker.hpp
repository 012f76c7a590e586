#pragma once

#include <cstddef>
#include <string_view>

#include <json5/position.hpp>

namespace json5::detail {

/// Turns byte offsets into positions, resuming where the previous call stopped so that a reader
/// asking for offsets in increasing order does linear work in total.
class LineTracker {
 public:
  explicit LineTracker(std::string_view text) : text_(text) {}

  /// Returns the position of the character holding byte `offset` (clamped to the last byte).
  Position at(std::size_t offset);

 private:
  std::string_view text_;
  std::size_t next_ = 0;  // first byte not yet counted
  Position current_;      // position of byte next_ - 1
  bool line_ended_ = false;
};

}  // namespace json5::detail
