#include "support/temp_dir.hpp"

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "support/links.hpp"
#include "support/wine.hpp"

namespace fennowick::test {
namespace {

// A test's folder that holds links to a folder and a file outside it goes without them: what
// they point to is kept.
TEST(TempDir, RemovesLinksAndNeverWhatTheyPointTo) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  TempDir outside;
  const auto kept = outside.write("folder/keep.txt", "kept");
  std::optional<TempDir> dir(std::in_place);
  make_link(outside.path() / "folder", dir->mkdir("a") / "to-folder");
  make_link(kept, dir->path() / "to-file");
  const auto removed = dir->path();
  dir.reset();
  EXPECT_FALSE(entry_exists(removed));
  EXPECT_EQ(read_file(kept), "kept");
}

}  // namespace
}  // namespace fennowick::test
