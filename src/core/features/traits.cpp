/*
 * Builds the one-key template contexts of feature items: the kind's context key holding either a
 * given value or an object with only `name`.
 */
#include "core/features/traits.hpp"

namespace fennowick::core::features::traits {

Json feature_context(FeatureKind kind, Json value) {
  Json context = Json::object();
  context[std::string(context_key(kind))] = std::move(value);
  return context;
}

Json named_context(FeatureKind kind, std::string_view name) {
  Json inner = Json::object();
  inner["name"] = name;
  return feature_context(kind, std::move(inner));
}

}  // namespace fennowick::core::features::traits
