#include "core/config/cache_layout.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>

#include <utf8proc.h>

#include "core/config/toml_text.hpp"
#include "utils/text.hpp"

namespace fennowick::core::config::cache_layout {
namespace {

using cache::CacheEntry;
using cache::DeployCache;

constexpr std::string_view HEADER_START = "[providers";
constexpr std::string_view HEADER_END = "]\n";
constexpr std::string_view HASH_START = "hash = ";
constexpr std::string_view TARGET_START = "target = ";
constexpr std::string_view MERGE_START = "merge = ";
constexpr std::string_view MERGED_START = "merged = ";

// Provider, kind and item: the keys a header may name below `providers`.
using HeaderKeys = std::array<std::string, 3>;

void append_header(std::string& out, std::initializer_list<std::string_view> keys) {
  if (!out.empty()) out += '\n';
  out += HEADER_START;
  for (const std::string_view key : keys) {
    out += '.';
    append_toml_key(out, key);
  }
  out += HEADER_END;
}

void append_line(std::string& out, std::string_view start, std::string_view value) {
  out += start;
  append_toml_string(out, value);
  out += '\n';
}

// A byte a basic string holds as itself: printable ASCII but the quote and
// the backslash.
bool is_plain(char c) {
  return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

bool is_non_ascii(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_scalar_value(std::uint32_t code) {
  return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

void append_utf8(std::string& out, std::uint32_t code) {
  utf8proc_uint8_t bytes[4];
  const auto size = utf8proc_encode_char(static_cast<utf8proc_int32_t>(code), bytes);
  out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

// The map under `key`, created when new; null when `key` names a map that
// is there but empty, which in this layout only its own header defines and
// no later header may add to.
template <class Map>
typename Map::mapped_type* open_map(Map& map, const std::string& key) {
  auto [found, added] = map.try_emplace(key);
  if (!added && found->second.empty()) return nullptr;
  return &found->second;
}

// Reads the layout from the start of a text. Each step consumes what it
// reads and returns false where the text leaves the layout; the caller then
// gives up on the whole text.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<DeployCache> read_all() {
    DeployCache cache;
    while (pos_ < text_.size()) {
      if (skip("\n")) continue;
      if (!read_table(cache)) return std::nullopt;
    }
    return cache;
  }

 private:
  bool skip(std::string_view expected) {
    if (text_.substr(pos_, expected.size()) != expected) return false;
    pos_ += expected.size();
    return true;
  }

  bool read_table(DeployCache& cache) {
    std::size_t count = 0;
    if (!read_header(count)) return false;
    if (count == 1) return cache.providers.try_emplace(keys_[0]).second;
    auto* features = open_map(cache.providers, keys_[0]);
    if (features == nullptr) return false;
    if (count == 2) return features->try_emplace(keys_[1]).second;
    auto* items = open_map(*features, keys_[1]);
    if (items == nullptr) return false;
    CacheEntry entry;
    if (!read_line(HASH_START, entry.hash)) return false;
    if (text_.substr(pos_).starts_with(MERGE_START)) {
      entry.merge.emplace();
      if (!read_line(MERGE_START, *entry.merge)) return false;
    }
    if (text_.substr(pos_).starts_with(MERGED_START)) {
      entry.merged.emplace();
      if (!read_line(MERGED_START, *entry.merged)) return false;
    }
    if (!read_line(TARGET_START, entry.target)) return false;
    return items->try_emplace(keys_[2], std::move(entry)).second;
  }

  // `[providers.K...]` with one to three keys, into `keys_`.
  bool read_header(std::size_t& count) {
    if (!skip(HEADER_START)) return false;
    while (skip(".")) {
      if (count == keys_.size() || !read_key(keys_[count])) return false;
      ++count;
    }
    return count > 0 && skip(HEADER_END);
  }

  bool read_line(std::string_view start, std::string& value) {
    return skip(start) && read_string(value) && skip("\n");
  }

  bool read_key(std::string& key) {
    key.clear();
    if (pos_ < text_.size() && text_[pos_] == '"') return read_string(key);
    const std::size_t start = pos_;
    while (pos_ < text_.size() && is_bare_key_char(text_[pos_]))
      ++pos_;
    key.assign(text_.substr(start, pos_ - start));
    return pos_ > start;
  }

  // A basic string, quotes included, decoded onto `out`.
  bool read_string(std::string& out) {
    if (!skip("\"")) return false;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (is_plain(c)) {
        out += take_while(is_plain);
      } else if (is_non_ascii(c)) {
        // Whole characters never hold an ASCII byte, so checking each run
        // of other bytes on its own checks the text.
        const std::string_view run = take_while(is_non_ascii);
        if (!utils::text::is_valid_utf8(run)) return false;
        out += run;
      } else if (c != '\\' || !read_escape(out)) {
        // A control character, a line end or an escape not decoded here.
        return false;
      }
    }
    return false;
  }

  std::string_view take_while(bool (*keep)(char)) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && keep(text_[pos_]))
      ++pos_;
    return text_.substr(start, pos_ - start);
  }

  // The escape at the backslash: the short forms and `\uXXXX` / `\UXXXXXXXX`.
  bool read_escape(std::string& out) {
    ++pos_;
    if (pos_ == text_.size()) return false;
    const char c = text_[pos_++];
    switch (c) {
      case 'b':
        out += '\b';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'r':
        out += '\r';
        return true;
      case '"':
      case '\\':
        out += c;
        return true;
      case 'u':
        return read_code_point(4, out);
      case 'U':
        return read_code_point(8, out);
      default:
        return false;
    }
  }

  bool read_code_point(std::size_t digits, std::string& out) {
    if (text_.size() - pos_ < digits) return false;
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < digits; ++i) {
      const int digit = hex_value(text_[pos_ + i]);
      if (digit < 0) return false;
      code = code * 16 + static_cast<std::uint32_t>(digit);
    }
    if (!is_scalar_value(code)) return false;
    pos_ += digits;
    append_utf8(out, code);
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  HeaderKeys keys_;
};

}  // namespace

std::string format(const DeployCache& cache) {
  std::string out;
  for (const auto& [provider, features] : cache.providers) {
    if (features.empty()) append_header(out, {provider});
    for (const auto& [feature, items] : features) {
      if (items.empty()) append_header(out, {provider, feature});
      for (const auto& [item, entry] : items) {
        append_header(out, {provider, feature, item});
        append_line(out, HASH_START, entry.hash);
        // Keys in the TOML writer's order, so both writers give one text.
        if (entry.merge) append_line(out, MERGE_START, *entry.merge);
        if (entry.merged) append_line(out, MERGED_START, *entry.merged);
        append_line(out, TARGET_START, entry.target);
      }
    }
  }
  return out;
}

std::optional<DeployCache> parse(std::string_view text) {
  return Reader(text).read_all();
}

}  // namespace fennowick::core::config::cache_layout
