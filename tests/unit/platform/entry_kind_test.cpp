/*
 * Checks that listed_kind on a directory entry, entry_kind and entry_status all report the same
 * kind for a file, a folder, links to each and a dangling link, and that links are never followed.
 * It also checks that entry_status reports a missing path without an error and carries the owner's
 * write bit.
 */
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/platform.hpp"
#include "support/links.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"

namespace fennowick::platform {
namespace {

namespace fs = std::filesystem;

// A file, a folder, links to each and a dangling link: a path's own look, its status and the
// listing of their folder all tell the same kind, a link never followed.
TEST(EntryKind, APathAndItsListingTellTheSameKind) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  test::TempDir dir;
  dir.write("file", "x");
  dir.mkdir("folder");
  test::make_link(dir.path() / "file", dir.path() / "to-file");
  test::make_link(dir.path() / "folder", dir.path() / "to-folder");
  // "gone" never exists, so this link dangles.
  test::make_link(dir.path() / "gone", dir.path() / "dangling");
  const std::map<std::string, EntryKind> expected = {
      {"file", EntryKind::file},     {"folder", EntryKind::directory},
      {"to-file", EntryKind::link},  {"to-folder", EntryKind::link},
      {"dangling", EntryKind::link},
  };
  // Counted so that each expected name must appear in the listing, with no other names besides.
  std::size_t listed = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    std::error_code ec;
    // expected.at throws on a name that is not in the table, which fails the test.
    EXPECT_EQ(listed_kind(entry, ec), expected.at(name));
    EXPECT_FALSE(ec);
    EXPECT_EQ(entry_kind(entry.path(), ec), expected.at(name));
    EXPECT_EQ(entry_status(entry.path(), ec).kind, expected.at(name));
    EXPECT_FALSE(ec);
    ++listed;
  }
  EXPECT_EQ(listed, expected.size());
  std::error_code ec;
  EXPECT_EQ(entry_status(dir.path() / "missing", ec).kind, EntryKind::missing);
  EXPECT_FALSE(ec);
}

TEST(EntryKind, TheStatusCarriesTheOwnersWriteBit) {
  test::TempDir dir;
  const fs::path file = dir.write("file", "x");
  const auto owner_write = [&] {
    std::error_code ec;
    return (entry_status(file, ec).permissions & fs::perms::owner_write) != fs::perms::none;
  };
  EXPECT_TRUE(owner_write());
  // Leaving only owner_read clears the write bit, and the status must show that.
  fs::permissions(file, fs::perms::owner_read);
  EXPECT_FALSE(owner_write());
}

}  // namespace
}  // namespace fennowick::platform
