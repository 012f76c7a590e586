/*
 * Reads `.agentignore` into a list of pattern lines, joins such a list back into text and builds
 * the template context. load_ignore_patterns yields zero items or one item, depending on whether
 * the file holds anything besides white space.
 */
#include "core/features/ignore.hpp"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/features/traits.hpp"
#include "utils/fs.hpp"
#include "utils/path.hpp"
#include "utils/text.hpp"

namespace fennowick::core::features::ignore {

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
    // For "a\r\nb" the first pass takes "a\r" and drops the "\r" because a newline follows it; a
    // last line with no newline keeps a trailing "\r".
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) patterns.emplace_back(line);
    // At npos the rest of the text is used up; otherwise the newline is consumed along with the
    // line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return patterns;
}

std::vector<Patterns> load_ignore_patterns(const std::filesystem::path& application_dir) {
  const auto file = application_dir / utils::path::AGENT_IGNORE_FILE_NAME;
  Patterns patterns;
  // A missing (or unreachable) file means there is nothing to ignore.
  if (utils::fs::exists(file)) patterns = split_patterns(utils::fs::read_to_string(file));
  std::vector<Patterns> items;
  // Every pattern is non-empty, so the joined text is blank exactly when
  // every pattern is.
  bool blank = true;
  // Blank lines never reach the list, but lines of spaces or tabs do, so each pattern is trimmed
  // to decide whether the file says anything.
  for (const std::string& pattern : patterns)
    blank = blank && utils::text::trim(pattern).empty();
  if (!blank) items.push_back(std::move(patterns));
  return items;
}

}  // namespace fennowick::core::features::ignore
