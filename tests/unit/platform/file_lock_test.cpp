/*
 * Checks that a file lock has one holder at a time: a second non-waiting attempt returns no error
 * but does not hold the lock, and a waiting attempt holds it once the first is released. Releasing
 * leaves the file in place, and a missing parent folder gives an error.
 */
#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/platform.hpp"
#include "support/temp_dir.hpp"

namespace fennowick::platform {
namespace {

TEST(FileLock, OneHolderAtATimeAndTheFileStays) {
  test::TempDir dir;
  const auto file = dir.path() / "workspace.lock";
  FileLock first;
  ASSERT_EQ(lock_file(file, LockWait::no, first), std::error_code{});
  EXPECT_TRUE(first.held());
  FileLock second;
  // Being refused while the lock is held is not an error; held() is the only sign.
  EXPECT_EQ(lock_file(file, LockWait::no, second), std::error_code{});
  EXPECT_FALSE(second.held());
  first.release();
  EXPECT_EQ(lock_file(file, LockWait::yes, second), std::error_code{});
  EXPECT_TRUE(second.held());
  EXPECT_TRUE(std::filesystem::exists(file));
  FileLock nowhere;
  EXPECT_NE(lock_file(dir.path() / "missing/x.lock", LockWait::no, nowhere), std::error_code{});
}

}  // namespace
}  // namespace fennowick::platform
