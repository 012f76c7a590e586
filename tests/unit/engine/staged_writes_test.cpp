/*
 * Tests StagedWrites, which stages file contents under a Gate bounded to a root and lands them
 * either at once or at commit. A failed rename surfaces as an error of the commit. The tests check
 * several behaviours: landed files keep their permission bits and links, replaced files show old
 * content until the commit, and the last write to a file wins. Writes never committed leave
 * nothing, and files that appear or change after being read are left alone and returned as kept.
 * They also cover the journal callback that runs before anything lands, read-only handling and
 * removal of stale temporaries. read_text_snapshot is tested on its recent flag, its errors and
 * missing paths.
 */
#include "engine/staged_writes.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <tuple>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/errors.hpp"
#include "support/links.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"
#include "utils/fs.hpp"
#include "utils/path.hpp"

namespace fennowick::engine::staged_writes {
namespace {

using test::names_in;
using utils::fs::read_to_string;
using utils::fs::write_file;

// status follows links, so this gives the mode of the file a link leads to.
std::filesystem::perms mode_of(const std::filesystem::path& p) {
  return std::filesystem::status(p).permissions();
}

// Every way of writing gives the same files once the staged ones are committed.
enum class Landing { written, staged, new_files_at_once };

// Each test of this suite runs three times: a plain write_file, a staged write landing at commit,
// and one whose new file lands at once.
class WriteFileEitherWay : public testing::TestWithParam<Landing> {
 protected:
  test::TempDir dir;
  std::filesystem::path root = dir.path();

  void write(const std::filesystem::path& p, std::string_view bytes) {
    // The plain path returns at once, so only the staged paths build a Gate and commit.
    if (GetParam() == Landing::written) return write_file(p, bytes);
    // The test's folder, where every link of these tests stays.
    const utils::gate::Gate gate(utils::gate::Bounds{.root = root});
    StagedWrites staged(gate);
    // The landing choice matters only for new files; an existing file still waits for the commit.
    staged.write(p, bytes,
                 GetParam() == Landing::staged ? NewFileLands::at_commit : NewFileLands::at_once);
    // Committing and flushing leaves the file as a finished staged write would, before the checks
    // read it.
    staged.commit();
    staged.flush();
  }
};

INSTANTIATE_TEST_SUITE_P(Landing, WriteFileEitherWay,
                         testing::Values(Landing::written, Landing::staged,
                                         Landing::new_files_at_once));

TEST_P(WriteFileEitherWay, KeepsThePermissionBitsOfTheFileItReplaces) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps no permission bits but read-only";
#endif
  using std::filesystem::perms;
  // Each mode, including set_gid and group or other bits, must come through the replacement
  // unchanged.
  for (const perms mode : {perms::owner_read | perms::owner_write,
                           perms::owner_all | perms::group_read | perms::others_exec,
                           perms::owner_read | perms::group_write | perms::set_gid}) {
    // The file is written again with "old" on each pass, so every mode is applied to a fresh file.
    const auto file = dir.write("mode", "old");
    std::filesystem::permissions(file, mode);
    write(file, "new");
    EXPECT_EQ(test::read_file(file), "new");
    EXPECT_EQ(mode_of(file), mode);
  }
  // A new file gets what the process's mask allows, as any new file would.
  const auto reference = dir.write("reference", "");
  // Compared with a file TempDir creates, so the expectation follows whatever umask the test
  // process has.
  write(dir.path() / "fresh", "x");
  EXPECT_EQ(mode_of(dir.path() / "fresh"), mode_of(reference));
  EXPECT_EQ(test::read_file(dir.path() / "fresh"), "x");
}

TEST_P(WriteFileEitherWay, WritesThroughLinksAndKeepsThem) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  const auto real = dir.write("real/file.txt", "old");
  const auto absolute = dir.path() / "absolute";
  // An absolute link to the real file.
  test::make_link(real, absolute);
  const auto relative = dir.path() / "links" / "relative";
  std::filesystem::create_directories(relative.parent_path());
  // Resolves from links/ to dir/absolute, making a chain of two links in front of the real file.
  test::make_link("../absolute", relative);
  // A narrow mode on the real file checks that writing through links keeps the target's bits.
  std::filesystem::permissions(
      real, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  write(relative, "through two links");
  EXPECT_EQ(test::link_target(relative), "../absolute");
  EXPECT_EQ(test::link_target(absolute), real);
  EXPECT_EQ(test::read_file(real), "through two links");
  EXPECT_EQ(mode_of(real),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Only file.txt remains, so no temporary is left beside the real file.
  EXPECT_EQ(names_in(dir.path() / "real"), std::vector<std::string>{"file.txt"});

  // A dangling link gets the file it names, as writing in place would create it.
  const auto dangling = dir.path() / "dangling";
  // The relative target resolves from the link's folder to dir/real/new.txt, which does not exist
  // yet.
  test::make_link("real/new.txt", dangling);
  write(dangling, "created");
  EXPECT_TRUE(utils::fs::is_link(dangling));
  EXPECT_EQ(test::read_file(dir.path() / "real" / "new.txt"), "created");

  // The folders made are those of the link's own path, never those of where it points.
  const auto astray = dir.path() / "astray";
  test::make_link("missing/dir/file.txt", astray);
  // The error carries only the operating system's message, with no added context.
  EXPECT_EQ(test::error_chain_of([&] { write(astray, "x"); }),
            std::vector<std::string>{"No such file or directory"});
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

// Every file below `dir`, by its path relative to `dir`, with its content.
std::map<std::string, std::string> files_below(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  // Keys are generic relative paths, so "d3/f10.md" reads the same on every platform.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), dir).generic_string()] =
          test::read_file(entry.path());
  }
  return files;
}

// Few files are flushed one by one, many by their file system: both land the same way.
class StagedWritesOfAnyCount : public testing::TestWithParam<std::tuple<int, NewFileLands>> {};

// Every count is tried with both landings, making eight runs.
INSTANTIATE_TEST_SUITE_P(Count, StagedWritesOfAnyCount,
                         testing::Combine(testing::Values(1, 16, 17, 300),
                                          testing::Values(NewFileLands::at_commit,
                                                          NewFileLands::at_once)));

TEST_P(StagedWritesOfAnyCount, ReplacedFilesKeepTheirOldContentUntilTheCommit) {
  const auto [count, lands] = GetParam();
  test::TempDir dir;
  // Before the commit: old content where a file was, and a new file only where it may land.
  std::map<std::string, std::string> before;
  std::map<std::string, std::string> after;
  const utils::gate::Gate gate(utils::gate::Bounds{.root = dir.path()});
  StagedWrites staged(gate);
  for (int i = 0; i < count; ++i) {
    // Files spread over seven folders: i = 10 gives "d3/f10.md".
    const std::string name = fmt::format("d{}/f{}.md", i % 7, i);
    const std::string content = fmt::format("new {}", i);
    // Even indices replace an existing "old" file. Odd ones are new and are visible before the
    // commit only when they land at once.
    if (i % 2 == 0) {
      dir.write(name, "old");
      before[name] = "old";
    } else if (lands == NewFileLands::at_once) {
      before[name] = content;
    }
    staged.write(dir.path() / name, content, lands);
    after[name] = content;
  }
  for (const auto& [name, content] : before)
    EXPECT_EQ(test::read_file(dir.path() / name), content) << name;
  for (const auto& [name, content] : after)
    EXPECT_EQ(std::filesystem::exists(dir.path() / name), before.contains(name)) << name;
  staged.commit();
  staged.flush();
  EXPECT_EQ(files_below(dir.path()), after);
  // A commit lands only what was written since the last one.
  staged.commit();
  EXPECT_EQ(files_below(dir.path()), after);
}

TEST(StagedWrites, TheLastOfSeveralWritesToOneFileWins) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  test::TempDir dir;
  const auto real = dir.write("real.md", "old");
  test::make_link("real.md", dir.path() / "link.md");
  const utils::gate::Gate gate(utils::gate::Bounds{.root = dir.path()});
  StagedWrites staged(gate);
  staged.write(real, "first", NewFileLands::at_commit);
  // The link leads to real.md, so this write replaces the first one staged for that file.
  staged.write(dir.path() / "link.md", "second, through the link", NewFileLands::at_commit);
  // The first write is still waiting when the second lands at once: the second stays.
  staged.write(dir.path() / "other.md", "waiting", NewFileLands::at_commit);
  // This new file lands at once, and the earlier waiting write to it is dropped rather than
  // landing later.
  staged.write(dir.path() / "other.md", "landed", NewFileLands::at_once);
  // Until the commit, the last waiting write is what a reader of this set of writes sees.
  EXPECT_EQ(staged.waiting_bytes(real), "second, through the link");
  // Waiting bytes are found by the path's destination, so the real path and the link give the same
  // answer.
  EXPECT_EQ(staged.waiting_bytes(dir.path() / "link.md"), "second, through the link");
  EXPECT_EQ(staged.waiting_bytes(dir.path() / "other.md"), std::nullopt);
  EXPECT_EQ(staged.waiting_bytes(dir.path() / "never.md"), std::nullopt);
  // Nothing reaches an existing file before the commit.
  EXPECT_EQ(test::read_file(real), "old");
  staged.commit();
  // After the commit nothing is waiting.
  EXPECT_EQ(staged.waiting_bytes(real), std::nullopt);
  EXPECT_EQ(files_below(dir.path()),
            (std::map<std::string, std::string>{{"real.md", "second, through the link"},
                                                {"other.md", "landed"}}));
  // The link is written through, not replaced by a file.
  EXPECT_TRUE(utils::fs::is_link(dir.path() / "link.md"));
}

TEST(StagedWrites, WritesNeverCommittedLeaveNothingBehind) {
  test::TempDir dir;
  dir.write("kept.md", "old");
  {
    const utils::gate::Gate gate(utils::gate::Bounds{.root = dir.path()});
    StagedWrites staged(gate);
    // kept.md exists, so even at_once waits for the commit that never comes.
    staged.write(dir.path() / "kept.md", "new", NewFileLands::at_once);
    staged.write(dir.path() / "made/new.md", "new", NewFileLands::at_commit);
  }
  // Only file contents are compared here, whether or not the folder "made" is left behind.
  EXPECT_EQ(files_below(dir.path()), (std::map<std::string, std::string>{{"kept.md", "old"}}));
}

TEST(StagedWrites, AFolderAtTheTargetFailsTheWriteAndARenameFailsTheCommit) {
  test::TempDir dir;
  dir.mkdir("folder.md");
  const utils::gate::Gate gate(utils::gate::Bounds{.root = dir.path()});
  StagedWrites staged(gate);
  // A folder at the target fails the write itself, with only the operating system's message.
  EXPECT_EQ(test::error_chain_of(
                [&] { staged.write(dir.path() / "folder.md", "x", NewFileLands::at_once); }),
            std::vector<std::string>{"Is a directory"});
  // A file that a folder replaces after the write makes that one rename fail; the others land.
  dir.write("late.md", "old");
  staged.write(dir.path() / "late.md", "late", NewFileLands::at_commit);
  staged.write(dir.path() / "fine.md", "fine", NewFileLands::at_commit);
  // Swapping the staged file for a folder after its write makes only that rename fail at commit.
  std::filesystem::remove(dir.path() / "late.md");
  std::filesystem::create_directory(dir.path() / "late.md");
  // The commit error gives the path first and the operating system's cause second.
  EXPECT_EQ(test::error_chain_of([&] { staged.commit(); }),
            (std::vector<std::string>{
                fmt::format("failed to write file in {}", (dir.path() / "late.md").string()),
                "Is a directory"}));
  EXPECT_EQ(files_below(dir.path()), (std::map<std::string, std::string>{{"fine.md", "fine"}}));
  // Besides the three expected names, nothing is left: no temporaries stay after the failed
  // rename.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"fine.md", "folder.md", "late.md"}));
}

// A target that was absent lands only where still nothing is: a file another program made in
// the meantime, at once or by the commit, is left as it is and returned as kept.
TEST(StagedWrites, AFileThatAppearsWhereNoneWasIsLeftAlone) {
  test::TempDir dir;
  const utils::gate::Gate gate(utils::gate::Bounds{.root = dir.path()});
  StagedWrites staged(gate);
  for (const NewFileLands lands : {NewFileLands::at_commit, NewFileLands::at_once}) {
    const std::string name = lands == NewFileLands::at_once ? "at-once.md" : "at-commit.md";
    std::filesystem::remove(dir.path() / name);
    // The options are given by designated fields of a write; the others keep their defaults.
    staged.write(dir.path() / name, "ours", {.lands = lands});
    // With nothing at the path, an at_once write lands before any commit.
    if (lands == NewFileLands::at_once) {
      EXPECT_EQ(test::read_file(dir.path() / name), "ours");
      continue;
    }
    // Another program fills the path before the commit, so the commit returns it as kept and keeps
    // "theirs".
    dir.write(name, "theirs");
  }
  EXPECT_EQ(staged.commit(), std::vector<std::string>{(dir.path() / "at-commit.md").string()});
  EXPECT_EQ(test::read_file(dir.path() / "at-commit.md"), "theirs");
  // The kept file's staged temporary is removed as well.
  EXPECT_EQ(test::temporaries_below(dir.path()), std::vector<std::filesystem::path>{});
}

// A write told to keep read-only files fails on one, also behind a link, and leaves no
// temporary; a writable file or none there is written; the default replaces any file.
TEST(StagedWrites, AWriteThatKeepsReadOnlyFilesLeavesThem) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  test::TempDir dir;
  const auto read_only = dir.write("locked.md", "old");
  std::filesystem::permissions(read_only, std::filesystem::perms::owner_read);
  test::make_link(read_only, dir.path() / "link.md");
  dir.write("open.md", "old");
  const utils::gate::Gate gate(utils::gate::Bounds{.root = dir.path()});
  StagedWrites staged(gate);
  // Only the read_only field is set; every other option keeps its default.
  const StagedWrite keep{.read_only = ReadOnly::keep};
  for (const char* name : {"locked.md", "link.md"}) {
    SCOPED_TRACE(name);
    // The link fails just as the read-only file it leads to does, and is not replaced.
    EXPECT_EQ(test::error_chain_of([&] { staged.write(dir.path() / name, "new", keep); }),
              std::vector<std::string>{"Permission denied"});
  }
  staged.write(dir.path() / "open.md", "new", keep);
  // A path with nothing there is written even when keeping read-only files.
  staged.write(dir.path() / "new.md", "new", keep);
  staged.commit();
  EXPECT_EQ(files_below(dir.path()),
            (std::map<std::string, std::string>{
                {"locked.md", "old"}, {"new.md", "new"}, {"open.md", "new"}}));
  EXPECT_TRUE(utils::fs::is_link(dir.path() / "link.md"));
  // Without the keep option, the same read-only file is replaced.
  staged.write(read_only, "replaced", NewFileLands::at_commit);
  staged.commit();
  EXPECT_EQ(read_to_string(read_only), "replaced");
}

// How a file may change after a merge read it: replaced by a new file, rewritten in place at
// the same size, or not at all.
struct ChangeAfterRead {
  const char* name;
  void (*change)(const std::filesystem::path& file);
  // Whether the staged bytes should reach the file after this change.
  bool lands;
};

class StagedWriteMadeFromAFile : public testing::TestWithParam<ChangeAfterRead> {};

INSTANTIATE_TEST_SUITE_P(
    Change, StagedWriteMadeFromAFile,
    testing::Values(ChangeAfterRead{"replaced",
                                    [](const std::filesystem::path& file) {
                                      test::TempDir other;
                                      const auto saved = other.write("saved", "edit");
                                      std::filesystem::copy_file(saved, file.string() + ".new");
                                      std::filesystem::rename(file.string() + ".new", file);
                                    },
                                    false},
                    ChangeAfterRead{"rewritten_in_place",
                                    [](const std::filesystem::path& file) {
                                      // "edit" has as many bytes as "read", so the file keeps its
                                      // size.
                                      std::ofstream(file, std::ios::trunc) << "edit";
                                    },
                                    false},
                    ChangeAfterRead{"untouched", [](const std::filesystem::path&) {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(StagedWriteMadeFromAFile, LandsOnlyOverTheFileAsItWasRead) {
  test::TempDir dir;
  const auto file = dir.write("settings.json", "read");
  const utils::gate::Gate gate(utils::gate::Bounds{.root = dir.path()});
  // The snapshot holds the bytes read and the file's stamp at that moment.
  const std::optional<Snapshot> read = read_text_snapshot(gate, file, utils::gate::Origin::user);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->bytes, "read");
  StagedWrites staged(gate);
  // The write is made from the snapshot, so it must land only over the file as that read saw it.
  staged.write(file, "merged", {.made_from = &*read});
  // A second write to the file starts from the first one's bytes and stands in for it.
  staged.write(file, "merged twice", NewFileLands::at_commit);
  GetParam().change(file);
  const std::vector<std::string> left_alone = staged.commit();
  // Only an untouched file gets the second write; otherwise the edit stays and its path comes back
  // as left alone.
  EXPECT_EQ(test::read_file(file), GetParam().lands ? "merged twice" : "edit");
  EXPECT_EQ(left_alone, GetParam().lands ? std::vector<std::string>{}
                                         : std::vector<std::string>{utils::path::utf8(file)});
  // No temporary remains, whether the write landed or was dropped.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"});
}

// A global, so that a plain function can serve as the clock and return whatever the case sets.
std::int64_t read_at = 0;
std::int64_t clock_at_read() {
  return read_at;
}

// Read through a clock set relative to the file's last change, as a read that long after it.
TEST(ReadTextSnapshot, AFileIsRecentUntilAStampGrainAfterItsLastChange) {
  test::TempDir dir;
  const utils::gate::Gate gate(utils::gate::Bounds{.root = dir.path()});
  const auto file = dir.write("settings.json", "x");
  const std::optional<Snapshot> first = read_text_snapshot(gate, file, utils::gate::Origin::user);
  ASSERT_TRUE(first);
  // The last change is the later of the modify and change stamps.
  const std::int64_t last = std::max(first->stamp.modified, first->stamp.changed);
  // A read counts as recent while the clock is before last + STAMP_GRAIN: one tick short is
  // recent, exactly a grain later is not.
  const std::vector<std::pair<std::int64_t, bool>> cases{{last - 1, true},
                                                         {last + STAMP_GRAIN - 1, true},
                                                         {last + STAMP_GRAIN, false},
                                                         {last + 60 * STAMP_GRAIN, false}};
  for (const auto& [at, recent] : cases) {
    read_at = at;
    const std::optional<Snapshot> read =
        read_text_snapshot(gate, file, utils::gate::Origin::user, clock_at_read);
    ASSERT_TRUE(read);
    // The file is never touched, so every read sees the first read's stamp.
    EXPECT_EQ(read->stamp, first->stamp);
    EXPECT_EQ(read->recent, recent) << at - last;
  }
}

TEST(ReadTextSnapshot, NothingThereIsNoSnapshotAndAFreshFileIsRecent) {
  test::TempDir dir;
  const utils::gate::Gate snapshots(utils::gate::Bounds{.root = dir.path()});
  // A missing file, or a path below a missing folder, gives no snapshot rather than an error.
  EXPECT_EQ(read_text_snapshot(snapshots, dir.path() / "missing", utils::gate::Origin::user),
            std::nullopt);
  EXPECT_EQ(read_text_snapshot(snapshots, dir.path() / "missing/below", utils::gate::Origin::user),
            std::nullopt);
  const auto file = dir.write("fresh", "x");
  EXPECT_TRUE(read_text_snapshot(snapshots, file, utils::gate::Origin::user)->recent);
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(file, old);
  // The change of its time is itself a change.
  EXPECT_TRUE(read_text_snapshot(snapshots, file, utils::gate::Origin::user)->recent);
  // A lone 0xff byte is not valid UTF-8, so the read fails instead of giving a snapshot.
  dir.write("bad", "\xff");
  EXPECT_EQ(test::error_chain_of([&] {
              read_text_snapshot(snapshots, dir.path() / "bad", utils::gate::Origin::user);
            }),
            std::vector<std::string>{"stream did not contain valid UTF-8"});
}

TEST(StagedWrites, TheJournalRecordsWhatLandsBeforeAnyOfItDoes) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  test::TempDir dir;
  const auto replaced = dir.write("a.md", "old");
  const auto link = dir.path() / "link.md";
  test::make_link("b.md", link);
  std::vector<std::string> recorded;
  const utils::gate::Gate gate(utils::gate::Bounds{.root = dir.path()});
  // The callback gets one landing per hashed write, each with its target and hash. It returns a
  // path, here the journal file it wrote.
  StagedWrites staged(gate, [&](const std::vector<staged_writes::Landing>& landings) {
    for (const staged_writes::Landing& landing : landings) {
      recorded.push_back(std::string(landing.target) + " " + std::string(landing.hash));
      // Nothing has landed yet.
      EXPECT_EQ(test::read_file(replaced), "old");
      // b.md is where the link leads and does not exist until the commit.
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "b.md"));
    }
    return dir.write("journal", "records").string();
  });
  staged.write(replaced, "new", {.hash = "h1"});
  staged.write(link, "through", {.hash = "h2"});
  // Given no hash, this write is left out of the journal, yet it still lands.
  staged.write(dir.path() / "unrecorded.md", "x", NewFileLands::at_commit);
  staged.commit();
  // A link is recorded by its own path, not by the file it leads to.
  EXPECT_EQ(recorded, (std::vector<std::string>{replaced.string() + " h1", link.string() + " h2"}));
  EXPECT_EQ(test::read_file(replaced), "new");
  EXPECT_EQ(test::read_file(dir.path() / "b.md"), "through");
  // A journal that cannot be written lands nothing.
  StagedWrites failing(
      gate, [](const std::vector<staged_writes::Landing>&) -> std::string { throw Error("full"); });
  failing.write(replaced, "newer", {.hash = "h3"});
  EXPECT_EQ(test::error_chain_of([&] { failing.commit(); }), std::vector<std::string>{"full"});
  EXPECT_EQ(test::read_file(replaced), "new");
  // The commit that failed on the journal leaves no temporary behind.
  EXPECT_EQ(test::temporaries_below(dir.path()), std::vector<std::filesystem::path>{});
}

TEST(StagedWrites, AWriteRemovesTheTemporariesEarlierRunsLeftForItsFileOnly) {
  test::TempDir dir;
  // These names must survive because they do not fit ".a.md.<16 lowercase hex>.tmp" exactly. They
  // have too few hex digits, upper case, another file's name, no leading dot, a trailing "~", or
  // no dot before the hex.
  const std::vector<std::string> others = {
      ".a.md.0123456789abcde.tmp", ".a.md.0123456789ABCDEF.tmp",  ".b.md.0123456789abcdef.tmp",
      "a.md.0123456789abcdef.tmp", ".a.md.0123456789abcdef.tmp~", ".a.md0123456789abcdef.tmp"};
  for (const std::string& name : others)
    dir.write(name, "other");
  // Matches the temporary name for a.md in its own folder, so this write removes it.
  dir.write(".a.md.0123456789abcdef.tmp", "left over");
  // The same name in another folder belongs to sub/a.md and is kept.
  dir.write("sub/.a.md.0123456789abcdef.tmp", "another folder");
  {
    const utils::gate::Gate gate(utils::gate::Bounds{.root = dir.path()});
    StagedWrites staged(gate);
    // Made after these writes began: perhaps another writer's, still at work.
    dir.write(".a.md.00000000000000ff.tmp", "too new to tell");
    staged.write(dir.path() / "a.md", "new", NewFileLands::at_once);
    staged.commit();
  }
  std::vector<std::string> expected = others;
  // The matching leftover is gone, while the newer temporary and the folder sub remain.
  expected.insert(expected.end(), {".a.md.00000000000000ff.tmp", "a.md", "sub"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir.path()), expected);
}

}  // namespace
}  // namespace fennowick::engine::staged_writes
