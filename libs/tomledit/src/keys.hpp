#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "cursor.hpp"

namespace tomledit::detail {

/// One part of a dotted key: its decoded name and where its text starts.
struct KeySegment {
  std::string_view name;
  std::size_t offset;
};

/// Reads dotted keys; owns the decoded names of keys with escapes for as long as it lives.
class KeyReader {
 public:
  /// Reads the dotted key at the cursor into `path` (cleared first) and stops after the white
  /// space that follows it. Returns the offset just past the white space after the first
  /// segment. Fails when no key stands there.
  std::size_t read(Cursor& cursor, std::vector<KeySegment>& path);

 private:
  std::string_view read_segment(Cursor& cursor);
  std::deque<std::string> decoded_;
};

/// Returns the key in plain spelling: bare when it can be, else a basic string with escapes.
std::string plain_key(std::string_view name);

}  // namespace tomledit::detail
