#include "utf8.hpp"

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
    if (!c) ++pos;
    if (c && is_white_space(*c)) continue;
    if (core.begin == text.size()) core.begin = start;
    core.end = pos;
  }
  if (core.begin == text.size()) core.begin = 0;
  return core;
}

}  // namespace

std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) return text[pos++];
  int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || pos + length > text.size()) return std::nullopt;
  char32_t c = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  pos += length;
  return c;
}

std::string_view trim_end_space(std::string_view text) {
  return text.substr(0, non_space_core(text).end);
}

std::string_view trim_space(std::string_view text) {
  Core core = non_space_core(text);
  return core.end == 0 ? std::string_view() : text.substr(core.begin, core.end - core.begin);
}

}  // namespace yamlio::detail
