#include "utils/hash.hpp"

#include <array>
#include <memory>

#include <openssl/evp.h>

#include "utils/fs.hpp"

namespace fennowick::utils::hash {

std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
    throw Error("SHA-256 digest failed");
  }
  static constexpr char HEX[] = "0123456789abcdef";
  std::string hex(static_cast<std::size_t>(length) * 2, '0');
  for (unsigned int i = 0; i < length; ++i) {
    hex[2 * i] = HEX[digest[i] >> 4];
    hex[2 * i + 1] = HEX[digest[i] & 0x0F];
  }
  return hex;
}

std::optional<std::string> sha256_file(const std::filesystem::path& p) {
  const std::optional<std::string> bytes = fs::read_bytes_if_present(p);
  if (!bytes) return std::nullopt;
  return sha256_hex(*bytes);
}

}  // namespace fennowick::utils::hash
