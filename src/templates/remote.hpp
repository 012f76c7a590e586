// Downloads from the registry server: the one place the program reaches the
// network. Every address must begin with the registry base URL, so neither
// configuration nor registry content can point the program at another host.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "build_config.hpp"
#include "utils/error.hpp"

namespace fennowick::templates::remote {

/// "https://" + the registry host of the build + "/"; fixed at build time.
inline constexpr std::string_view REGISTRY_BASE_URL = build_config::REGISTRY_BASE_URL;

/// The registry document's address, built once on first use (safe from any thread).
class RegistryUrl {
 public:
  /// REGISTRY_BASE_URL followed by "v1/templates/registry.json".
  const std::string& get() const;
  /// The same text, so REGISTRY_URL can be passed where text is expected.
  operator const std::string&() const { return get(); }
  /// The same text as a view.
  operator std::string_view() const { return get(); }
};

/// The registry document's address (`REGISTRY_BASE_URL` + "v1/templates/registry.json").
inline constexpr RegistryUrl REGISTRY_URL{};

/// The log target of the download warnings.
inline constexpr const char* LOG_TARGET = "fennowick::templates::remote";

/// How long a download may take to connect (name lookup and TLS handshake included).
inline constexpr std::chrono::seconds CONNECT_TIMEOUT{30};

/// How long a download may go without receiving a byte before it is given up. There is no
/// limit on a whole download: a slow one that keeps moving finishes.
inline constexpr std::chrono::seconds STALL_LIMIT{30};

/// Which addresses a download may use (those beginning with `base_url`), and how long it may
/// stall. The program always uses `registry_policy()`; tests pass a local server's base, and
/// may shorten the stall limit.
struct FetchPolicy {
  std::string base_url;
  std::chrono::seconds stall_limit = STALL_LIMIT;
};

/// The policy of the program: downloads only under REGISTRY_BASE_URL.
const FetchPolicy& registry_policy();

/// The body of an HTTPS GET of `url` as UTF-8 text; throws a single-message
/// Error when the URL policy refuses `url`, the request fails (also when it cannot
/// connect within `CONNECT_TIMEOUT` or receives nothing for the stall limit), the
/// status is not 200, or the body is unreadable, larger than 10 MiB or not UTF-8.
std::string fetch(std::string_view url);

/// `fetch` under `policy` instead of the registry's.
std::string fetch(std::string_view url, const FetchPolicy& policy);

/// Whether a provider file is taken from the template cache when possible.
enum class Refresh { no, yes };

/// A provider file whose content is not what the registry's checksum says.
class ChecksumMismatch : public Error {
 public:
  using Error::Error;
};

/// "Checksum mismatch for {file} (provider '{provider}'): expected {expected}, got {actual}".
ChecksumMismatch checksum_mismatch(std::string_view file, std::string_view provider,
                                   std::string_view expected, std::string_view actual);

/// The address of a registry entry's `path`: the base URL without trailing
/// "/", then "/", then `path` without leading "/". Never fails.
std::string provider_file_url(std::string_view path);

/// `provider_file_url` under `policy`'s base URL.
std::string provider_file_url(std::string_view path, const FetchPolicy& policy);

/// The provider file `file` of `provider`: the cached copy unless `refresh`
/// (with a checksum, only a copy that matches it), else downloaded from `url`,
/// checked against `checksum` and written to the template cache `cache_dir`.
/// Throws "Failed to fetch ..." when the download fails, `ChecksumMismatch`
/// when it does not match (the cache is left alone), or the file-system
/// error when the cache file cannot be written.
std::string fetch_provider_file(std::string_view provider, std::string_view file,
                                std::string_view url, const std::optional<std::string>& checksum,
                                const std::filesystem::path& cache_dir, Refresh refresh);

/// `fetch_provider_file` downloading under `policy`.
std::string fetch_provider_file(std::string_view provider, std::string_view file,
                                std::string_view url, const std::optional<std::string>& checksum,
                                const std::filesystem::path& cache_dir, Refresh refresh,
                                const FetchPolicy& policy);

}  // namespace fennowick::templates::remote
