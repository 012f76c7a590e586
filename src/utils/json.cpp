/*
 * Merges JSON values recursively. One template walks the overlay's members into the base, and the
 * two deep_merge overloads decide whether those values are copied or moved. merge_optional chooses
 * between them when either side may be absent.
 */
#include "utils/json.hpp"

#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

namespace fennowick::utils::json {
namespace {

// Called with a `const Json&` overlay, which is copied from, or a `Json&&` one, whose values
// are moved into the base.
template <class Overlay>
void merge_into(Json& base, Overlay&& overlay) {
  constexpr bool take = std::is_rvalue_reference_v<Overlay&&>;
  if (!base.is_object() || !overlay.is_object()) {
    // A non-object on either side ends the recursion: the overlay replaces the base whole, so
    // {"a":1} over [1] gives {"a":1}.
    base = std::forward<Overlay>(overlay);
    return;
  }
  for (auto& [key, value] : overlay.items()) {
    auto it = base.find(key);
    if constexpr (take) {
      if (it != base.end()) {
        merge_into(*it, std::move(value));
      } else {
        base[key] = std::move(value);
      }
    } else {
      if (it != base.end()) {
        merge_into(*it, value);
      } else {
        base[key] = value;
      }
    }
  }
}

}  // namespace

Json deep_merge(Json base, const Json& overlay) {
  merge_into(base, overlay);
  return base;
}

Json deep_merge(Json base, Json&& overlay) {
  merge_into(base, std::move(overlay));
  return base;
}

Json merge_optional(const std::optional<Json>& base, const std::optional<Json>& overlay) {
  if (base && overlay) return deep_merge(*base, *overlay);
  // A lone base is returned as it is, even when it is not an object.
  if (base) return *base;
  if (overlay) return *overlay;
  return Json::object();
}

}  // namespace fennowick::utils::json
