// "Did you mean" suggestions for mistyped command, action and option names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fennowick::cli {

/// Jaro similarity of two words (matching window at least one position):
/// 1 for equal words, 0 for nothing in common.
double jaro_similarity(std::string_view a, std::string_view b);

/// The candidate most similar to `word` when its similarity exceeds 0.7,
/// else absent; the first one wins a tie. Never `word` itself.
std::optional<std::string> closest_match(std::string_view word,
                                         const std::vector<std::string>& candidates);

}  // namespace fennowick::cli
