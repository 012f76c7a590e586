// The per-user template cache: one directory per provider holding the
// provider files under their own names. No index, no expiry.
#pragma once

#include <filesystem>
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

}  // namespace fennowick::templates::cache
