/*
 * Checks sha256_hex against fixed digests, alone and from eight threads at once, and how
 * sha256_file treats a missing file, an empty file and a directory.
 */
#include "utils/hash.hpp"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace fennowick::utils::hash {
namespace {

constexpr const char* EMPTY_DIGEST =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(Sha256Hex, KnownDigests) {
  EXPECT_EQ(sha256_hex(""), EMPTY_DIGEST);
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Embedded zero bytes are hashed as data; the hex form is 64 characters, two per digest byte.
  EXPECT_EQ(sha256_hex(std::string(1000, '\0')).size(), 64u);
}

struct KnownDigest {
  std::string bytes;
  const char* digest;
};

// Lengths on both sides of a block (64 bytes) and many blocks, so a digest that kept anything of
// the one before it in the same thread gives a wrong answer.
const std::vector<KnownDigest>& known_digests() {
  // A function-local static is built once, even with threads racing to the first call, and is only
  // read after that.
  static const std::vector<KnownDigest> cases{
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", EMPTY_DIGEST},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  return cases;
}

TEST(Sha256Hex, DigestsInTurnAndOnManyThreadsAtOnce) {
  for (const KnownDigest& c : known_digests())
    EXPECT_EQ(sha256_hex(c.bytes), c.digest);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&wrong, t] {
      for (int round = 0; round < 20; ++round)
        for (std::size_t i = 0; i < known_digests().size(); ++i) {
          // Thread t starts t places into the list, so threads tend to hash different inputs at
          // the same moment; wrong is atomic because every thread may add to it.
          const KnownDigest& c = known_digests()[(i + t) % known_digests().size()];
          if (sha256_hex(c.bytes) != c.digest) ++wrong;
        }
    });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(wrong, 0);
}

// A missing file gives nullopt rather than an error, while a directory throws.
TEST(Sha256File, MissingIsAbsentEmptyIsEmptyDigest) {
  test::TempDir dir;
  EXPECT_EQ(sha256_file(dir.path() / "missing"), std::nullopt);
  EXPECT_EQ(sha256_file(dir.write("empty", "")), EMPTY_DIGEST);
  EXPECT_EQ(sha256_file(dir.write("abc", "abc")), sha256_hex("abc"));
}

TEST(Sha256File, DirectoryIsAnError) {
  test::TempDir dir;
  EXPECT_THROW(sha256_file(dir.path()), std::exception);
}

}  // namespace
}  // namespace fennowick::utils::hash
