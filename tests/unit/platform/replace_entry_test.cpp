/*
 * Checks that replace_entry moves a file or a link onto a path that is missing or holds a file or
 * a link. The entry at the path is replaced, never what a link there points to, and nothing of the
 * old entry is left aside. A folder at the destination is refused with is_a_directory, and both
 * entries stay.
 */
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/platform.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"
#include "utils/fs.hpp"

namespace fennowick::platform {
namespace {

namespace fs = std::filesystem;

// What stands at a path before the rename, and what is renamed over it.
enum class Entry { missing, file, link_to_file, link_to_folder, folder };

// Makes `what` at `p`; links point into `dir`'s "old-target" file and folder.
void make(Entry what, const fs::path& p, const test::TempDir& dir) {
  switch (what) {
    case Entry::missing:
      break;
    case Entry::file:
      // A file's contents name it, so the moved file "new" must read "file new" at its new place.
      dir.write(p.filename(), "file " + p.filename().string());
      break;
    case Entry::link_to_file:
      EXPECT_EQ(create_link(dir.path() / "old-target.txt", p, LinkTo::file), std::error_code{});
      break;
    case Entry::link_to_folder:
      EXPECT_EQ(create_link(dir.path() / "old-target", p, LinkTo::directory), std::error_code{});
      break;
    case Entry::folder:
      dir.mkdir(p.filename());
      break;
  }
}

bool is_link(Entry what) {
  return what == Entry::link_to_file || what == Entry::link_to_folder;
}

// Lists the names in a folder, used to prove that nothing of the old entry was left under another
// name.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(ReplaceEntry, PutsTheNewEntryInPlaceOfAFileOrALinkNeverOfWhatALinkPointsTo) {
  struct Case {
    Entry from;
    Entry to;
  };
  // The cases without links first: they run where links cannot be made.
  const Case cases[] = {
      {Entry::file, Entry::missing},
      {Entry::file, Entry::file},
      {Entry::file, Entry::folder},
      {Entry::file, Entry::link_to_file},
      {Entry::file, Entry::link_to_folder},
      {Entry::link_to_folder, Entry::file},
      {Entry::link_to_folder, Entry::link_to_folder},
      {Entry::link_to_file, Entry::link_to_file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "from " << static_cast<int>(c.from) << ", to " << static_cast<int>(c.to));
    test::TempDir dir;
    dir.write("old-target.txt", "old target");
    dir.write("old-target/inside.txt", "inside");
    const fs::path from = dir.path() / "new";
    const fs::path to = dir.path() / "there";
    // Checked before anything is made, so a case with links skips where links cannot be created.
    if (is_link(c.from) || is_link(c.to)) {
      FENNOWICK_SKIP_WITHOUT_LINKS();
    }
    make(c.from, from, dir);
    make(c.to, to, dir);
    std::error_code ec;
    const EntryKind moved = entry_kind(from, ec);
    // The kind and link target are recorded before the move, to compare them at the destination
    // afterwards.
    const fs::path moved_target = moved == EntryKind::link ? read_link(from, ec) : fs::path();
    const std::error_code replaced = replace_entry(from, to);
    // Whatever happens, what the old links point to is untouched.
    EXPECT_EQ(utils::fs::read_to_string(dir.path() / "old-target.txt"), "old target");
    EXPECT_EQ(utils::fs::read_to_string(dir.path() / "old-target/inside.txt"), "inside");
    // A folder at the destination refuses the replace; the folder and the source both stay as they
    // were.
    if (c.to == Entry::folder) {
      EXPECT_EQ(replaced, std::errc::is_a_directory);
      EXPECT_EQ(entry_kind(to, ec), EntryKind::directory);
      EXPECT_EQ(entry_kind(from, ec), moved);
      continue;
    }
    ASSERT_EQ(replaced, std::error_code{});
    EXPECT_EQ(entry_kind(to, ec), moved);
    if (c.from == Entry::file) {
      EXPECT_EQ(utils::fs::read_to_string(to), "file new");
    } else {
      // A moved link keeps its own target text; it is not resolved into a copy.
      EXPECT_EQ(read_link(to, ec), moved_target);
    }
    // The old entry is gone, nothing of it left aside.
    EXPECT_EQ(names_in(dir.path()),
              (std::set<std::string>{"old-target", "old-target.txt", "there"}));
  }
}

}  // namespace
}  // namespace fennowick::platform
