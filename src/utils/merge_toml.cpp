#include <tomledit/document.hpp>

#include "utils/error.hpp"
#include "utils/merge_formats.hpp"

namespace fennowick::utils::merge {

std::string merge_toml(std::string_view existing, std::string_view rendered) {
  tomledit::Document merged = with_context("failed to parse existing TOML",
                                           [&] { return tomledit::Document::parse(existing); });
  const tomledit::Document overlay = with_context(
      "failed to parse rendered TOML", [&] { return tomledit::Document::parse(rendered); });
  // Whole entries are replaced, never merged inside; no equality test. A
  // comment line above a replaced key is the user's and stays.
  for (const std::string& key : overlay.top_level_keys()) {
    if (merged.contains(key)) {
      merged.replace(key, overlay);
    } else {
      merged.insert(key, overlay);
    }
  }
  return merged.to_string();
}

}  // namespace fennowick::utils::merge
