// `providers`: lists the providers of the registry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.hpp"
#include "cli/registry_source.hpp"
#include "templates/registry.hpp"

namespace fennowick::cli::providers {

/// One listed provider: its registry slug and the entry's name and url.
struct ProviderRow {
  std::string slug;
  std::optional<std::string> name;
  std::optional<std::string> url;

  friend bool operator==(const ProviderRow&, const ProviderRow&) = default;
};

/// One row per provider of `registry`, sorted by slug byte by byte. Never fails.
std::vector<ProviderRow> provider_rows(const templates::remote::Registry& registry);

/// The plain line of `row` without its line break: "{name} [{slug}] ({url})",
/// leaving out an absent or empty name or url, control characters shown
/// visibly. Never fails.
std::string provider_line(const ProviderRow& row);

/// The rows as a JSON array of {slug, name, url} (null for an absent name or
/// url), indented by two spaces, without a final line break. Never fails.
std::string providers_json(const std::vector<ProviderRow>& rows);

/// The closing line after `slug` was picked: "{name} ({url})", the name or
/// the url alone (control characters shown visibly), or "Done" when the row
/// has neither or is not in `rows`.
std::string picked_provider_message(const std::vector<ProviderRow>& rows, std::string_view slug);

/// The registry document from `source`; throws "Failed to fetch registry
/// from {url}" or "Failed to parse registry JSON from {url}" over the cause.
templates::remote::Registry load_registry(const RegistrySource& source);

/// `load_registry` from the program's registry.
templates::remote::Registry load_registry();

/// Lists the registry's providers; `quiet` is the global --quiet flag.
/// Throws "unable to load provider registry" over the loading error.
void list_providers(ProvidersLsOptions options, bool quiet);

/// `list_providers` with the registry taken from `source`.
void list_providers(ProvidersLsOptions options, bool quiet, const RegistrySource& source);

}  // namespace fennowick::cli::providers
