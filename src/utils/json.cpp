#include "utils/json.hpp"

#include <nlohmann/json.hpp>

namespace fennowick::utils::json {
namespace {

void merge_into(Json& base, const Json& overlay) {
  if (!base.is_object() || !overlay.is_object()) {
    base = overlay;
    return;
  }
  for (const auto& [key, value] : overlay.items()) {
    auto it = base.find(key);
    if (it != base.end()) {
      merge_into(*it, value);
    } else {
      base[key] = value;
    }
  }
}

}  // namespace

Json deep_merge(Json base, const Json& overlay) {
  merge_into(base, overlay);
  return base;
}

Json merge_optional(const std::optional<Json>& base, const std::optional<Json>& overlay) {
  if (base && overlay) return deep_merge(*base, *overlay);
  if (base) return *base;
  if (overlay) return *overlay;
  return Json::object();
}

}  // namespace fennowick::utils::json
