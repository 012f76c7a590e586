// SHA-256 content hashes as 64 lower-case hexadecimal characters.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fennowick::utils::hash {

/// The SHA-256 of `bytes` in lower-case hexadecimal.
std::string sha256_hex(std::string_view bytes);

/// The SHA-256 of the file's whole content; absent when the file does not
/// exist, throws any other file-system error.
std::optional<std::string> sha256_file(const std::filesystem::path& p);

}  // namespace fennowick::utils::hash
