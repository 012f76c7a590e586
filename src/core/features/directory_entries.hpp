// Listing a directory of feature sources.
#pragma once

#include <filesystem>
#include <vector>

namespace fennowick::core::features {

/// The paths of the entries of `dir` in the order the listing returns them
/// (not sorted); throws the file-system error.
std::vector<std::filesystem::path> directory_entries(const std::filesystem::path& dir);

/// Whether `p` is a regular file after following links; errors count as no.
bool is_file(const std::filesystem::path& p);

}  // namespace fennowick::core::features
