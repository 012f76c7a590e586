// The provider registry document: every provider the tool can target, where
// its provider.toml lies and the checksums of its files.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "templates/remote.hpp"

namespace fennowick::templates::registry {

/// One provider of the registry.
struct ProviderRegistryEntry {
  /// Location of the provider's provider.toml relative to the registry base URL.
  std::string path;
  /// Expected SHA-256 (lower-case hex) of each provider file, by file name.
  std::optional<std::map<std::string, std::string>> checksums;
  /// Display name.
  std::optional<std::string> name;
  /// Address shown in listings.
  std::optional<std::string> url;

  /// The expected checksum of `file`, absent when the registry gives none.
  std::optional<std::string> checksum(std::string_view file) const;

  friend bool operator==(const ProviderRegistryEntry&, const ProviderRegistryEntry&) = default;
};

/// The registry document.
struct Registry {
  /// Every published provider by its slug.
  std::map<std::string, ProviderRegistryEntry> providers;

  friend bool operator==(const Registry&, const Registry&) = default;
};

/// The registry read from strict JSON `text`; throws a single-message Error
/// (the reader's message, ending with the line and column) when the text is
/// not JSON, lacks `providers` or an entry's `path`, repeats a field, holds a
/// value of the wrong type or has text after the document. The values of
/// unknown keys are checked for syntax only.
Registry parse_registry(std::string_view text);

/// The registry fetched from `url`; throws "Failed to fetch registry from
/// {url}: {e}" or "Failed to parse registry JSON from {url}: {e}".
Registry fetch_registry(std::string_view url);

/// `fetch_registry` downloading under `policy`.
Registry fetch_registry(std::string_view url, const remote::FetchPolicy& policy);

}  // namespace fennowick::templates::registry

// Code that downloads provider files reaches the registry under the remote-fetch names too.
namespace fennowick::templates::remote {
using registry::fetch_registry;
using registry::parse_registry;
using registry::ProviderRegistryEntry;
using registry::Registry;
}  // namespace fennowick::templates::remote
