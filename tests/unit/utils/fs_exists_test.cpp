#include <gtest/gtest.h>

#include "support/links.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"
#include "utils/fs.hpp"

namespace fennowick::utils::fs {
namespace {

TEST(Exists, FollowsLinksAndNeverThrows) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  test::TempDir dir;
  const path file = dir.write("file", "x");
  std::filesystem::create_directory(dir.path() / "dir");
  test::make_link(file, dir.path() / "to-file");
  test::make_link(dir.path() / "gone", dir.path() / "dangling");
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(fs::exists(dir.path() / "dir"));
  EXPECT_TRUE(fs::exists(dir.path() / "to-file"));
  EXPECT_FALSE(fs::exists(dir.path() / "dangling"));
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
  // A file where a directory is expected: the lookup fails, which counts as absent.
  EXPECT_FALSE(fs::exists(file / "below"));
  EXPECT_FALSE(fs::exists(path()));
}

}  // namespace
}  // namespace fennowick::utils::fs
