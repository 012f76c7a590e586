/*
 * Hashes bytes, or a whole file's content, with the platform's SHA-256 and writes the digest as
 * two lower-case hexadecimal characters per byte.
 */
#include "utils/hash.hpp"

#include "platform/digest.hpp"
#include "utils/fs.hpp"

namespace fennowick::utils::hash {

std::string sha256_hex(std::string_view bytes) {
  const auto digest = platform::sha256(bytes);
  if (!digest) throw Error("SHA-256 digest failed");
  static constexpr char HEX[] = "0123456789abcdef";
  std::string hex(digest->size() * 2, '0');
  for (std::size_t i = 0; i < digest->size(); ++i) {
    // The high nibble comes first: a byte 0xA7 writes 'a' then '7'.
    hex[2 * i] = HEX[(*digest)[i] >> 4];
    hex[2 * i + 1] = HEX[(*digest)[i] & 0x0F];
  }
  return hex;
}

std::optional<std::string> sha256_file(const std::filesystem::path& p) {
  const std::optional<std::string> bytes = fs::read_bytes_if_present(p);
  if (!bytes) return std::nullopt;
  return sha256_hex(*bytes);
}

}  // namespace fennowick::utils::hash
