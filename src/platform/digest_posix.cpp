#include <openssl/evp.h>

#include "platform/digest.hpp"

namespace fennowick::platform {

std::optional<std::array<unsigned char, 32>> sha256(std::string_view bytes) {
  std::array<unsigned char, 32> digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != digest.size())
    return std::nullopt;
  return digest;
}

}  // namespace fennowick::platform
