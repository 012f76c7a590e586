// Small text helpers shared across modules.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace fennowick::utils::text {

/// Whether `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

/// `text` with the ASCII letters A to Z lower-cased; every other byte stays.
std::string ascii_lower(std::string text);

/// The text of each element of `items` (`text_of(element)`, the element
/// itself by default) with `separator` between them; empty for no elements.
template <class Range, class TextOf = std::identity>
std::string join(const Range& items, std::string_view separator, TextOf text_of = {}) {
  std::string joined;
  bool first = true;
  for (const auto& item : items) {
    if (!first) joined += separator;
    joined += std::invoke(text_of, item);
    first = false;
  }
  return joined;
}

}  // namespace fennowick::utils::text
