/*
 * Tests the DirHandle functions that act on one entry of a folder held open. Held opens a fresh
 * temporary folder holding a file and a subfolder. The tests then check four things: each refusal
 * leaves both entries untouched; create, rename, read, stat, make, remove and unlink work and keep
 * file identities; no call follows a link at the entry; and on Windows only a single plain name is
 * accepted.
 */
#include "platform/dir_handle.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "support/links.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"

namespace fennowick::platform {
namespace {

namespace stdfs = std::filesystem;
using test::read_file;

// A folder held open, with a file `file.md` ("old\n") and a folder `sub` in it.
struct Held {
  // Declared first, so the folder exists before the handle opens it.
  test::TempDir dir;
  DirHandle handle;
  // The held folder's identity, set by open_dir; it is later compared against the subfolder's.
  FileId id;

  Held() {
    dir.write("file.md", "old\n");
    dir.mkdir("sub");
    // Uses EXPECT rather than ASSERT, since a fatal GoogleTest assertion cannot be used in a
    // constructor.
    EXPECT_EQ(open_dir(dir.path(), handle, id), std::error_code());
  }
};

struct Refusal {
  const char* name;
  // Each call gets the freshly made Held and returns the error it produced.
  std::function<std::error_code(const Held&)> call;
  // Compared as an error condition, so the platform's own code (errno or a Windows code) matches
  // the portable errc.
  std::errc says;
};

TEST(DirHandleTest, RefusesWhatTheEntryIsNot) {
  const Refusal cases[] = {
      {"a file opened as a folder",
       [](const Held& h) {
         DirHandle out;
         return open_dir_at(h.handle, "file.md", out);
       },
       std::errc::not_a_directory},
      {"a folder made twice", [](const Held& h) { return make_dir_at(h.handle, "sub"); },
       std::errc::file_exists},
      {"a file created over one",
       [](const Held& h) {
         return create_file_at(h.handle, "file.md", "x", stdfs::perms::unknown, FlushFile::no,
                               nullptr);
       },
       std::errc::file_exists},
      {"a folder read",
       [](const Held& h) {
         std::string bytes;
         return read_file_at(h.handle, "sub", bytes, nullptr);
       },
       std::errc::is_a_directory},
      {"a folder unlinked", [](const Held& h) { return unlink_at(h.handle, "sub"); },
       std::errc::is_a_directory},
      {"a file removed as a folder",
       [](const Held& h) { return remove_dir_at(h.handle, "file.md"); },
       std::errc::not_a_directory},
      {"a rename onto a taken name",
       [](const Held& h) {
         // This set-up must succeed, so that the refusal comes from the rename with Replace::no
         // onto the existing "file.md".
         EXPECT_EQ(create_file_at(h.handle, "new.md", "new\n", stdfs::perms::unknown, FlushFile::no,
                                  nullptr),
                   std::error_code());
         return rename_at(h.handle, "new.md", h.handle, "file.md", Replace::no);
       },
       std::errc::file_exists},
  };
  // Each case gets a fresh Held, so side effects such as "new.md" never reach the next case.
  for (const Refusal& one : cases) {
    SCOPED_TRACE(one.name);
    const Held held;
    EXPECT_EQ(one.call(held), std::make_error_condition(one.says));
    // Every refusal must leave the original file and folder exactly as they were.
    EXPECT_EQ(read_file(held.dir.path() / "file.md"), "old\n");
    EXPECT_TRUE(stdfs::is_directory(held.dir.path() / "sub"));
  }
}

TEST(DirHandleTest, WorksOnTheEntriesOfTheFolderHeld) {
  const Held held;
  EntryInfo info;
  // A missing name is not an error; it reports EntryKind::missing.
  ASSERT_EQ(stat_at(held.handle, "none.md", info), std::error_code());
  EXPECT_EQ(info.kind, EntryKind::missing);
  ASSERT_EQ(stat_at(held.handle, "file.md", info), std::error_code());
  EXPECT_EQ(info.kind, EntryKind::file);
  FileStamp made;
  ASSERT_EQ(
      create_file_at(held.handle, "new.md", "new\n", stdfs::perms::unknown, FlushFile::yes, &made),
      std::error_code());
  // Four bytes, the length of "new\n".
  EXPECT_EQ(made.size, 4u);
  ASSERT_EQ(rename_at(held.handle, "new.md", held.handle, "file.md", Replace::yes),
            std::error_code());
  std::string bytes;
  FileStamp stamp;
  ASSERT_EQ(read_file_at(held.handle, "file.md", bytes, &stamp), std::error_code());
  EXPECT_EQ(bytes, "new\n");
  // The file read under the old name is the same file that was created, so the rename moved it
  // rather than copying it.
  EXPECT_EQ(stamp.file, made.file);
  EXPECT_FALSE(test::entry_exists(held.dir.path() / "new.md"));

  // The folder is the same by identity however it is reached.
  DirHandle sub;
  ASSERT_EQ(open_dir_at(held.handle, "sub", sub), std::error_code());
  FileId by_handle;
  FileId by_path;
  DirHandle again;
  ASSERT_EQ(dir_id(sub, by_handle), std::error_code());
  ASSERT_EQ(open_dir(held.dir.path() / "sub", again, by_path), std::error_code());
  // The identity from the open handle equals the one from opening by path.
  EXPECT_EQ(by_handle, by_path);
  ASSERT_EQ(stat_at(held.handle, "sub", info), std::error_code());
  EXPECT_EQ(info.kind, EntryKind::directory);
  EXPECT_EQ(info.id, by_path);
  // The subfolder's identity must differ from the held folder's, or the comparisons above prove
  // nothing.
  EXPECT_NE(info.id, held.id);

  ASSERT_EQ(make_dir_at(sub, "deeper"), std::error_code());
  EXPECT_TRUE(stdfs::is_directory(held.dir.path() / "sub/deeper"));
  EXPECT_EQ(remove_dir_at(sub, "deeper"), std::error_code());
  EXPECT_EQ(unlink_at(held.handle, "file.md"), std::error_code());
  EXPECT_FALSE(test::entry_exists(held.dir.path() / "file.md"));
  // Flushing the folder itself, after the unlink, must also succeed.
  EXPECT_EQ(flush_at(held.handle), std::error_code());
}

TEST(DirHandleTest, NeverFollowsALinkAtTheEntry) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  const Held held;
  // Arguments are the link's name, its target text and the kind of target.
  ASSERT_EQ(create_link_at(held.handle, "to-sub", "sub", LinkTo::directory), std::error_code());
  ASSERT_EQ(create_link_at(held.handle, "to-file", "file.md", LinkTo::file), std::error_code());
  EntryInfo info;
  // stat_at reports the link itself, not the folder it points to.
  ASSERT_EQ(stat_at(held.handle, "to-sub", info), std::error_code());
  EXPECT_EQ(info.kind, EntryKind::link);
  std::string text;
  ASSERT_EQ(read_link_at(held.handle, "to-sub", text), std::error_code());
  EXPECT_EQ(text, "sub");
  DirHandle out;
  // Either refusal: O_PATH opens the link itself, which then is no folder.
  const std::error_code opened = open_dir_at(held.handle, "to-sub", out);
  EXPECT_TRUE(opened == std::errc::too_many_symbolic_link_levels ||
              opened == std::errc::not_a_directory)
      << opened.message();
  // A refused open leaves the output handle closed.
  EXPECT_FALSE(out.is_open());
  std::string bytes;
  // Reading through a link to a file is refused as well.
  EXPECT_NE(read_file_at(held.handle, "to-file", bytes, nullptr), std::error_code());
  // A link is renamed over and removed itself, a link to a folder included.
  ASSERT_EQ(
      create_file_at(held.handle, "new.md", "new\n", stdfs::perms::unknown, FlushFile::no, nullptr),
      std::error_code());
  // Renaming over a link to a folder replaces the link, not the folder it points to.
  EXPECT_EQ(rename_at(held.handle, "new.md", held.handle, "to-sub", Replace::yes),
            std::error_code());
  EXPECT_EQ(read_file(held.dir.path() / "to-sub"), "new\n");
  EXPECT_EQ(unlink_at(held.handle, "to-file"), std::error_code());
  // Unlinking "to-file" removes only the link; its target keeps its contents.
  EXPECT_EQ(read_file(held.dir.path() / "file.md"), "old\n");
  EXPECT_TRUE(stdfs::is_directory(held.dir.path() / "sub"));
}

#ifdef _WIN32
TEST(DirHandleTest, TakesOneNameOnly) {
  // The system would read these as a path below the folder or as a stream of a file.
  const Held held;
  // Names with either slash, a stream suffix, ".." and "." are all refused as invalid arguments.
  for (const char* name : {"sub\\x.md", "sub/x.md", "file.md:stream", "..", "."}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(create_file_at(held.handle, name, "x", stdfs::perms::unknown, FlushFile::no, nullptr),
              std::make_error_condition(std::errc::invalid_argument));
  }
  // Checks that the "sub\\x.md" and "sub/x.md" attempts made no file inside "sub".
  EXPECT_FALSE(test::entry_exists(held.dir.path() / "sub/x.md"));
}
#endif

}  // namespace
}  // namespace fennowick::platform
