// The SHA-256 digest, from the system's cryptography library (OpenSSL on POSIX, CNG on Windows).
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace fennowick::platform {

/// The SHA-256 digest of `bytes`; absent when the library fails.
std::optional<std::array<unsigned char, 32>> sha256(std::string_view bytes);

}  // namespace fennowick::platform
