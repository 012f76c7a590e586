#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace yamlio::detail {

/// The keys of one mapping seen so far: a linear search while there are few, a hash set once
/// they grow.
class KeySet {
 public:
  /// Adds a key; returns false when it was already there.
  bool insert(std::string_view key);

 private:
  static constexpr std::size_t small_limit = 8;
  std::vector<std::string> small_;
  std::unordered_set<std::string> index_;
};

}  // namespace yamlio::detail
