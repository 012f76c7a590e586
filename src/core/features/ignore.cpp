#include "core/features/ignore.hpp"

#include "core/features/traits.hpp"
#include "utils/fs.hpp"

#include <utf8proc.h>

#include <filesystem>

namespace fennowick::core::features::ignore {
namespace {

// Unicode White_Space, the set a trim removes.
bool is_white_space(utf8proc_int32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_blank(std::string_view text) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t length = utf8proc_iterate(bytes, left, &c);
    if (length <= 0 || !is_white_space(c)) return false;
    bytes += length;
    left -= length;
  }
  return true;
}

// A missing (or unreachable) file means there is nothing to ignore.
bool file_exists(const std::filesystem::path& file) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  return !ec && std::filesystem::exists(status);
}

}  // namespace

Json template_context(const Patterns& patterns) {
  Json inner = Json::object();
  inner["patterns"] = patterns;
  return traits::feature_context(FeatureKind::agent_ignore, std::move(inner));
}

std::string join_patterns(const Patterns& patterns) {
  std::string text;
  for (const std::string& pattern : patterns) {
    text += pattern;
    text += '\n';
  }
  return text;
}

Patterns split_patterns(std::string_view text) {
  Patterns patterns;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) patterns.emplace_back(line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return patterns;
}

std::vector<Patterns> load_ignore_patterns(const std::filesystem::path& application_dir) {
  const auto file = application_dir / ".agentignore";
  Patterns patterns;
  if (file_exists(file)) patterns = split_patterns(utils::fs::read_to_string(file));
  std::vector<Patterns> items;
  // Every pattern is non-empty, so the joined text is blank exactly when
  // every pattern is.
  bool blank = true;
  for (const std::string& pattern : patterns)
    blank = blank && is_blank(pattern);
  if (!blank) items.push_back(std::move(patterns));
  return items;
}

}  // namespace fennowick::core::features::ignore
