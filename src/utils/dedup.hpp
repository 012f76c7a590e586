// Which provider writes a target path that several providers render for the
// same source item: the smallest provider name wins, the others are losers.
// The rendering of each provider's path is in templates/dedup_resolve.hpp.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace fennowick::utils::dedup {

/// One provider's rendered target path for one source item.
struct DedupCandidate {
  std::string provider;
  std::filesystem::path target;
};

/// The providers of one distinct target path: the winner and the others, ascending.
struct DedupGroup {
  std::filesystem::path target;
  std::string winner;
  std::vector<std::string> losers;
};

/// Whether `a` and `b` name the same target: equal component by component, with "/" and
/// "\" both separators, repeated separators and "." components after the first ignored,
/// letter case kept.
bool same_target(const std::filesystem::path& a, const std::filesystem::path& b);

/// A text that two paths share exactly when `same_target` holds for them; never fails.
std::string target_key(const std::filesystem::path& p);

/// One group per distinct target path, in the order the paths are first met; each group's
/// providers sorted byte-wise, the first being the winner. Never fails.
std::vector<DedupGroup> dedup_targets(const std::vector<DedupCandidate>& candidates);

}  // namespace fennowick::utils::dedup
