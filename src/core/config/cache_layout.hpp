// The exact text layout `cache.toml` is saved in: one header per item with
// its `hash`, optional `merge` and `merged`, and `target` lines, and a header of its own for
// a provider or kind map left empty. Reading and writing this one layout directly keeps a
// deploy of thousands of items from paying for a general TOML document.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/config/cache.hpp"

namespace fennowick::core::config::cache_layout {

/// The text of `cache` in the saved layout: headers `[providers.P.F.I]` with the lines
/// `hash = "..."`, `merge = "..."` and `merged = "..."` when the entry has them, and `target =
/// "..."`;
/// `[providers.P]` or `[providers.P.F]` alone for an empty map, an empty line between
/// tables, keys bare where TOML allows; empty for a cache without providers. Never fails.
std::string format(const cache::DeployCache& cache);

/// The cache `text` holds when it is in exactly the layout `format` writes,
/// tables in any order and with any number of empty lines between them;
/// absent for any other text, valid TOML or not, which the general TOML
/// reader then has to judge.
std::optional<cache::DeployCache> parse(std::string_view text);

}  // namespace fennowick::core::config::cache_layout
