/*
 * Groups providers by the target path each one renders, and picks a winner in each group. Paths
 * are compared through a key from `target_key`, so `same_target` and `dedup_targets` agree on
 * which paths match. Groups keep the order in which their paths are first met, because a map
 * records each new key's slot as it appears.
 */
#include "utils/dedup.hpp"

#include <algorithm>
#include <unordered_map>

namespace fennowick::utils::dedup {
namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

}  // namespace

// A leading separator kept as the root, then the components that count, each ended by "/".
std::string target_key(const std::filesystem::path& p) {
  const std::string text = p.generic_string();
  std::string key;
  // Only a leading separator marks the root, so "/a" and "a" get different keys.
  if (!text.empty() && is_separator(text.front())) key.push_back('/');
  bool first = key.empty();
  std::size_t start = 0;
  // The `<=` lets the text after the last separator count as a component. "./a//b" gives "./a/b/":
  // the leading "." is kept, the empty part is dropped.
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && !is_separator(text[end]))
      ++end;
    const std::string_view component(text.data() + start, end - start);
    if (!component.empty() && (component != "." || first)) {
      key.append(component);
      key.push_back('/');
    }
    if (!component.empty()) first = false;
    start = end + 1;
  }
  return key;
}

bool same_target(const std::filesystem::path& a, const std::filesystem::path& b) {
  return target_key(a) == target_key(b);
}

std::vector<DedupGroup> dedup_targets(const std::vector<DedupCandidate>& candidates) {
  std::vector<DedupGroup> groups;
  std::vector<std::vector<std::string>> providers;
  std::unordered_map<std::string, std::size_t> index_of_key;
  for (const auto& candidate : candidates) {
    const auto [found, added] =
        index_of_key.try_emplace(target_key(candidate.target), groups.size());
    if (added) {
      // The group keeps the first candidate's spelling of the path.
      groups.push_back(DedupGroup{candidate.target, {}, {}});
      providers.emplace_back();
    }
    providers[found->second].push_back(candidate.provider);
  }
  for (std::size_t i = 0; i < groups.size(); ++i) {
    auto& names = providers[i];
    std::sort(names.begin(), names.end());
    // Each group got at least one provider when it was made, so `front()` exists.
    groups[i].winner = std::move(names.front());
    groups[i].losers.assign(std::make_move_iterator(names.begin() + 1),
                            std::make_move_iterator(names.end()));
  }
  return groups;
}

}  // namespace fennowick::utils::dedup
