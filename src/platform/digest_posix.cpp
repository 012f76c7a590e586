#include <memory>

#include <openssl/evp.h>

#include "platform/digest.hpp"

namespace fennowick::platform {
namespace {

// Fetched once per process: `EVP_sha256()` has OpenSSL 3 look the algorithm up again, under a
// process-wide lock, on every digest. A fetched algorithm is safe to share between threads.
const EVP_MD* sha256_algorithm() {
  static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return algorithm;
}

struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// One context per thread, set up afresh for each digest, so a digest allocates nothing.
EVP_MD_CTX* thread_context() {
  thread_local const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  return context.get();
}

}  // namespace

std::optional<std::array<unsigned char, 32>> sha256(std::string_view bytes) {
  const EVP_MD* algorithm = sha256_algorithm();
  EVP_MD_CTX* context = thread_context();
  std::array<unsigned char, 32> digest{};
  unsigned int length = 0;
  if (algorithm == nullptr || context == nullptr ||
      EVP_DigestInit_ex2(context, algorithm, nullptr) != 1 ||
      EVP_DigestUpdate(context, bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context, digest.data(), &length) != 1 || length != digest.size())
    return std::nullopt;
  return digest;
}

}  // namespace fennowick::platform
