// What every named feature item (skills and commands) offers the deploy
// engine: its template context and the context that only names it.
#pragma once

#include <concepts>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/features/feature_kind.hpp"
#include "utils/json_fwd.hpp"

namespace fennowick::core::features::traits {

/// A named item: `template_context(item)`, found by argument lookup, gives
/// its template context, whose only key is `context_key(Item::kind)`.
template <class Item>
concept FeatureContext = requires(const Item& item) {
  { template_context(item) } -> std::same_as<Json>;
  { Item::kind } -> std::convertible_to<FeatureKind>;
};

/// `{context_key(kind): value}`, the shape of every item's template
/// context; never fails.
Json feature_context(FeatureKind kind, Json value);

/// `{context_key(kind): {"name": name}}`; never fails.
Json named_context(FeatureKind kind, std::string_view name);

/// The context that names `item` and holds nothing else: its context key
/// holding an object whose only key `name` holds `name`; never fails.
template <FeatureContext Item>
Json name_context(const Item& /*item*/, std::string_view name) {
  // The key is known from the kind; building the whole context to read it
  // would copy the item's content for nothing.
  return named_context(Item::kind, name);
}

}  // namespace fennowick::core::features::traits
