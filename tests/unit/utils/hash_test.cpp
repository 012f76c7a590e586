#include "utils/hash.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace fennowick::utils::hash {
namespace {

constexpr const char* EMPTY_DIGEST =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(Sha256Hex, KnownDigests) {
  EXPECT_EQ(sha256_hex(""), EMPTY_DIGEST);
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(std::string(1000, '\0')).size(), 64u);
}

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
