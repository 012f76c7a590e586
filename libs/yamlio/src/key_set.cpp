/*
 * Duplicates are found by scanning small_ until a ninth key arrives; then all keys move into
 * index_, which answers every later insert.
 */
#include "key_set.hpp"

namespace yamlio::detail {

bool KeySet::insert(std::string_view key) {
  if (!index_.empty()) return index_.emplace(key).second;
  for (const std::string& seen : small_) {
    if (seen == key) return false;
  }
  small_.emplace_back(key);
  if (small_.size() > small_limit) {
    index_.insert(small_.begin(), small_.end());
    small_.clear();
  }
  return true;
}

}  // namespace yamlio::detail
