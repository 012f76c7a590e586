#include "cli/parser/suggest.hpp"

#include <algorithm>
#include <vector>

namespace fennowick::cli {
namespace {

// Below this similarity a candidate reads as unrelated rather than mistyped.
constexpr double SUGGESTION_THRESHOLD = 0.7;

}  // namespace

double jaro_similarity(std::string_view a, std::string_view b) {
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  // At least one position either way, so that swapped neighbours in short
  // names ("nwe" for "new") still count as matches.
  const std::size_t window = std::max<std::size_t>(std::max(a.size(), b.size()) / 2, 2) - 1;
  std::vector<bool> a_matched(a.size(), false);
  std::vector<bool> b_matched(b.size(), false);
  std::size_t matches = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t from = i > window ? i - window : 0;
    const std::size_t to = std::min(b.size(), i + window + 1);
    for (std::size_t j = from; j < to; ++j) {
      if (b_matched[j] || a[i] != b[j]) continue;
      a_matched[i] = b_matched[j] = true;
      ++matches;
      break;
    }
  }
  if (matches == 0) return 0.0;
  std::size_t transpositions = 0;
  for (std::size_t i = 0, j = 0; i < a.size(); ++i) {
    if (!a_matched[i]) continue;
    while (!b_matched[j])
      ++j;
    if (a[i] != b[j]) ++transpositions;
    ++j;
  }
  const double m = static_cast<double>(matches);
  return (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) +
          (m - static_cast<double>(transpositions) / 2.0) / m) /
         3.0;
}

std::optional<std::string> closest_match(std::string_view word,
                                         const std::vector<std::string>& candidates) {
  std::optional<std::string> best;
  double best_score = SUGGESTION_THRESHOLD;
  for (const std::string& candidate : candidates) {
    // The word itself was refused where it stands; naming it again helps nobody.
    if (candidate == word) continue;
    const double score = jaro_similarity(word, candidate);
    if (score > best_score) {
      best_score = score;
      best = candidate;
    }
  }
  return best;
}

}  // namespace fennowick::cli
