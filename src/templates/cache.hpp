// The per-user template cache: one directory per provider holding the
// provider files under their own names. No index, no expiry.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fennowick::templates::cache {

/// The template cache below the user's roaming application-data folder `config_dir`:
/// `fennowick`, then `cache`, then `templates`. Never fails.
std::filesystem::path templates_dir(const std::filesystem::path& config_dir);

/// `cache_dir` / `provider` / `file`, joined as path components. Never fails.
std::filesystem::path cache_path(const std::filesystem::path& cache_dir, std::string_view provider,
                                 std::string_view file);

/// The cached file's text; absent when the file is missing, or when it cannot
/// be read as UTF-8 text (then reported as a debug message). Never throws.
std::optional<std::string> read_cached(const std::filesystem::path& cache_dir,
                                       std::string_view provider, std::string_view file);

/// Takes the debug message of a cached file that cannot be read.
using DebugSink = std::function<void(std::string message)>;

/// `read_cached` handing its debug message to `debug` instead of reporting it.
std::optional<std::string> read_cached(const std::filesystem::path& cache_dir,
                                       std::string_view provider, std::string_view file,
                                       const DebugSink& debug);

/// Writes `text` as the cached `file` of `provider`, making its folder, through a gate rooted
/// at `cache_dir`: a link at the file is replaced, never written through, and nothing lands
/// outside `cache_dir`. Throws the gate's refusal or the file-system error.
void write_cached(const std::filesystem::path& cache_dir, std::string_view provider,
                  std::string_view file, std::string_view text);

/// The log target of the template cache's messages.
inline constexpr std::string_view LOG_TARGET = "fennowick::templates::cache";

}  // namespace fennowick::templates::cache
