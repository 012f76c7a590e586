/*
 * Computes the SHA-256 digest of a byte range through Windows CNG, or nothing when any call fails:
 * the provider opens once, then each call creates a hash object, feeds it the bytes, finishes into
 * 32 bytes and destroys it.
 */
#include <windows.h>
// After windows.h, whose types it uses.
#include <bcrypt.h>

#include <limits>

#include "platform/digest.hpp"

namespace fennowick::platform {

std::optional<std::array<unsigned char, 32>> sha256(std::string_view bytes) {
  // Opened once and kept: the provider is safe to share between threads.
  static const BCRYPT_ALG_HANDLE algorithm = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (::BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0)
      return BCRYPT_ALG_HANDLE{nullptr};
    return handle;
  }();
  // A failed open stays cached, so every later call returns nothing.
  if (algorithm == nullptr) return std::nullopt;
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) < 0) return std::nullopt;
  bool ok = true;
  auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
  std::size_t left = bytes.size();
  while (ok && left > 0) {
    // BCryptHashData takes a ULONG length, so bytes go in at most 2^30 per call: 3 GiB takes three
    // calls.
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(left, 1u << 30));
    ok = ::BCryptHashData(hash, data, chunk, 0) >= 0;
    data += chunk;
    left -= chunk;
  }
  std::array<unsigned char, 32> digest{};
  ok = ok && ::BCryptFinishHash(hash, digest.data(), digest.size(), 0) >= 0;
  ::BCryptDestroyHash(hash);
  if (!ok) return std::nullopt;
  return digest;
}

}  // namespace fennowick::platform
