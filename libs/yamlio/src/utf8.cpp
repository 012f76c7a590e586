/*
 * Decodes UTF-8 with utf8proc and trims Unicode white space; both trims use non_space_core, which
 * walks code points and keeps the byte span from the first non-space one to the end of the last.
 */
#include "utf8.hpp"

#include <utf8proc.h>

namespace yamlio::detail {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Byte offsets just before and just after the text's non-space core.
struct Core {
  std::size_t begin;
  std::size_t end;
};

Core non_space_core(std::string_view text) {
  Core core{text.size(), 0};
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t start = pos;
    auto c = decode_utf8(text, pos);
    // A byte that does not decode counts alone as non-space, so trims never cut into it.
    if (!c) ++pos;
    if (c && is_white_space(*c)) continue;
    if (core.begin == text.size()) core.begin = start;
    core.end = pos;
  }
  // With no non-space code point, begin returns to 0 and end stays 0, so both trims give empty
  // text.
  if (core.begin == text.size()) core.begin = 0;
  return core;
}

}  // namespace

std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos) {
  utf8proc_int32_t c = 0;
  const utf8proc_ssize_t length =
      utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                       static_cast<utf8proc_ssize_t>(text.size() - pos), &c);
  // A negative error code or zero length leaves pos unchanged.
  if (length <= 0) return std::nullopt;
  pos += static_cast<std::size_t>(length);
  return static_cast<char32_t>(c);
}

std::string_view trim_end_space(std::string_view text) {
  return text.substr(0, non_space_core(text).end);
}

std::string_view trim_space(std::string_view text) {
  Core core = non_space_core(text);
  return core.end == 0 ? std::string_view() : text.substr(core.begin, core.end - core.begin);
}

}  // namespace yamlio::detail
