/*
 * Tests the file helpers: write_file, read_to_string, read_bytes, read_bytes_if_present,
 * remove_file, remove_empty_dir, remove_tree, is_link and symlink. Each test works in its own
 * temporary folder, and tests that need symbolic links are skipped where links can't be made. The
 * file-size test runs in a child process so its process limits don't carry over. Failures are
 * checked by their chain of messages, which is often the system's own text.
 */
#include "utils/fs.hpp"

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <atomic>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "support/errors.hpp"
#include "support/fresh_process.hpp"
#include "support/links.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"

namespace fennowick::utils::fs {
namespace {

// The second, shorter write must leave no tail of the first content; a file whose parent already
// exists is written too.
TEST(WriteFile, CreatesParentsAndReplacesWholeContent) {
  test::TempDir dir;
  const auto file = dir.path() / "a" / "b" / "c.txt";
  write_file(file, "a longer first content");
  write_file(file, "short");
  EXPECT_EQ(test::read_file(file), "short");
  write_file(dir.path() / "bare", "x");
  EXPECT_EQ(read_to_string(dir.path() / "bare"), "x");
}

// Each failed write leaves the folder listing as it was, so no temporary file survives. The cases
// are a folder as the target, a loop of two links, and a missing parent when CreateParents::no
// forbids creating it.
TEST(WriteFile, FailuresLeaveNoTemporaryFileBehind) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  test::TempDir dir;
  const auto folder = dir.mkdir("out/folder");
  EXPECT_EQ(test::error_chain_of([&] { write_file(folder, "x"); }),
            std::vector<std::string>{"Is a directory"});
  EXPECT_EQ(test::names_in(dir.path() / "out"), std::vector<std::string>{"folder"});

  test::make_link("loop-b", dir.path() / "out" / "loop-a");
  test::make_link("loop-a", dir.path() / "out" / "loop-b");
  EXPECT_EQ(test::error_chain_of([&] { write_file(dir.path() / "out" / "loop-a", "x"); }),
            std::vector<std::string>{"Too many levels of symbolic links"});

  EXPECT_EQ(
      test::error_chain_of([&] { write_file(dir.path() / "none" / "f", "x", CreateParents::no); }),
      std::vector<std::string>{"No such file or directory"});
  // With CreateParents::no the missing parent folder is not created, even though the write fails.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "none"));
  EXPECT_EQ(test::names_in(dir.path() / "out"),
            (std::vector<std::string>{"folder", "loop-a", "loop-b"}));
}

// A 4-byte limit makes the longer new content fail part way, and ignoring SIGXFSZ turns the signal
// into a "File too large" error. Afterwards the old bytes and a single entry show that the failed
// write neither changed the file nor left anything beside it.
TEST(WriteFile, AFailedWriteLeavesTheOldContent) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file-size limit to make a write fail part way";
#else
  test::TempDir dir;
  const auto file = dir.write("config.json", "{\"old\": true}\n");
  // In a child: the file-size limit and the ignored signal hold for the whole process.
  FENNOWICK_IN_FRESH_PROCESS({
    // A file-size limit makes the write itself fail part way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    EXPECT_EQ(test::error_chain_of([&] { write_file(file, "{\"new\": \"and longer\"}\n"); }),
              std::vector<std::string>{"File too large"});
  });
  EXPECT_EQ(test::read_file(file), "{\"old\": true}\n");
  EXPECT_EQ(test::names_in(dir.path()), std::vector<std::string>{"config.json"});
#endif
}

// remove_file returns true when it deleted something and false when nothing was there. A link is
// removed without its target, and a folder is refused and kept.
TEST(RemoveFile, DeletesFilesAndLinksButNeverDirectories) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  test::TempDir dir;
  const auto file = dir.write("file", "x");
  EXPECT_TRUE(remove_file(file));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(remove_file(file));

  const auto target = dir.write("target", "kept");
  const auto link = dir.path() / "link";
  test::make_link(target, link);
  EXPECT_TRUE(remove_file(link));
  EXPECT_EQ(test::read_file(target), "kept");

  const auto empty = dir.mkdir("empty");
  EXPECT_EQ(test::error_chain_of([&] { remove_file(empty); }),
            std::vector<std::string>{"Is a directory"});
  EXPECT_TRUE(std::filesystem::is_directory(empty));
}

// A folder that is not empty fails with the system's not-empty message and keeps its content.
TEST(RemoveEmptyDir, RemovesOnlyAnEmptyDirectory) {
  test::TempDir dir;
  dir.write("full/file", "x");
  EXPECT_EQ(test::error_chain_of([&] { remove_empty_dir(dir.path() / "full"); }),
            std::vector<std::string>{test::system_message(std::errc::directory_not_empty)});
  EXPECT_EQ(test::read_file(dir.path() / "full" / "file"), "x");
  remove_empty_dir(dir.mkdir("empty"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "empty"));
}

// A missing file reports the system message alone; bytes that are not valid UTF-8 throw Error.
TEST(ReadToString, RejectsMissingAndInvalidUtf8) {
  test::TempDir dir;
  EXPECT_EQ(test::error_chain_of([&] { read_to_string(dir.path() / "missing"); }),
            std::vector<std::string>{test::system_message(std::errc::no_such_file_or_directory)});
  const auto bad = dir.write("bad", "\xff\xfe");
  EXPECT_THROW(read_to_string(bad), Error);
}

// Files are read in chunks: sizes around a chunk's edge, and bytes of every value, come back whole.
TEST(ReadBytes, ReturnsEveryByteOfFilesOfAnySize) {
  test::TempDir dir;
  // Sizes include 0 for an empty file, and values one either side of 16384 and 65536.
  for (const std::size_t size : {0u, 1u, 16383u, 16384u, 65536u, 65537u, 200000u}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
      bytes[i] = static_cast<char>(i * 7 % 256);
    const auto file = dir.write(std::to_string(size) + ".bin", bytes);
    EXPECT_EQ(read_bytes(file), bytes) << size;
  }
  // Reading a folder or a missing path throws instead of returning bytes.
  EXPECT_EQ(test::error_chain_of([&] { read_bytes(dir.path()); }),
            std::vector<std::string>{"Is a directory"});
  EXPECT_EQ(test::error_chain_of([&] { read_bytes(dir.path() / "none"); }),
            std::vector<std::string>{test::system_message(std::errc::no_such_file_or_directory)});
}

// A missing path, a dangling link and a path below a regular file all give std::nullopt; a link to
// a file is followed, and a folder still throws.
TEST(ReadBytesIfPresent, NothingThereIsNoBytesAndOtherFaultsThrow) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  test::TempDir dir;
  const auto file = dir.write("file", "bytes");
  test::make_link("gone", dir.path() / "dangling");
  test::make_link("file", dir.path() / "link");
  EXPECT_EQ(read_bytes_if_present(file), "bytes");
  EXPECT_EQ(read_bytes_if_present(dir.path() / "link"), "bytes");
  for (const auto& absent : {dir.path() / "none", dir.path() / "dangling", file / "below"})
    EXPECT_EQ(read_bytes_if_present(absent), std::nullopt) << absent;
  EXPECT_EQ(test::error_chain_of([&] { read_bytes_if_present(dir.path()); }),
            std::vector<std::string>{"Is a directory"});
}

// symlink replaces a file, a link or a dangling link at the link path, and leaves the old link's
// target file alone. A real folder there is refused with a message naming it, and no temporary
// file is left.
TEST(Symlink, ReplacesFilesAndLinksButNotDirectories) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  test::TempDir dir;
  const auto source = dir.write("source.txt", "source");
  const auto other = dir.write("other.txt", "other");

  const auto over_file = dir.write("links/over-file", "old");
  symlink(source, over_file);
  EXPECT_EQ(test::link_target(over_file), source);

  const auto over_link = dir.path() / "links" / "over-link";
  test::make_link(other, over_link);
  symlink(source, over_link);
  EXPECT_EQ(test::link_target(over_link), source);
  EXPECT_EQ(test::read_file(other), "other");

  const auto dangling = dir.path() / "links" / "dangling";
  test::make_link(dir.path() / "nowhere", dangling);
  symlink(source, dangling);
  EXPECT_EQ(test::link_target(dangling), source);

  const auto real_dir = dir.mkdir("links/real-dir");
  const auto chain = test::error_chain_of([&] { symlink(source, real_dir); });
  ASSERT_FALSE(chain.empty());
  EXPECT_EQ(chain.front(), "unable to remove existing target " + real_dir.string());
  EXPECT_TRUE(std::filesystem::is_directory(real_dir));
  EXPECT_TRUE(test::temporaries_below(dir.path()).empty());
}

// Linking is one rename over the link path: threads that link one path at once all succeed.
TEST(Symlink, ThreadsLinkingOnePathAllSucceed) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  test::TempDir dir;
  const auto source = dir.write("source.txt", "source");
  const auto link = dir.path() / "links" / "shared";
  // 8 threads of 200 rounds make 1600 calls on one link path; any exception counts as a failure.
  constexpr int THREADS = 8;
  constexpr int ROUNDS = 200;
  std::atomic<int> failures = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < ROUNDS; ++i) {
        try {
          symlink(source, link);
        } catch (const std::exception&) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(test::link_target(link), source);
  EXPECT_TRUE(test::temporaries_below(dir.path()).empty());
}

// The target text is stored as given, even when it is relative and points nowhere, and missing
// parent folders of the link are created; a link to a folder resolves as a folder.
TEST(Symlink, KeepsTargetTextAndCreatesParents) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  test::TempDir dir;
  const auto link = dir.path() / "deep" / "er" / "link";
  symlink("../relative/missing", link);
  EXPECT_EQ(test::link_target(link), "../relative/missing");
  const auto skill = dir.mkdir("skill");
  symlink(skill, dir.path() / "skill-link");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "skill-link"));
}

// is_link is true only for the link entries themselves, and false for a real folder or a missing
// path. remove_tree deletes the links without following them, so the file outside survives, and a
// second call on the removed tree is no error.
TEST(RemoveTree, RemovesLinksInsideAndNeverWhatTheyPointTo) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  test::TempDir dir;
  const auto outside = dir.write("outside/keep.txt", "kept");
  dir.write("tree/a/file.txt", "gone");
  test::make_link(dir.path() / "outside", dir.path() / "tree/a/folder");
  test::make_link(outside, dir.path() / "tree/file-link");
  EXPECT_TRUE(is_link(dir.path() / "tree/a/folder"));
  EXPECT_TRUE(is_link(dir.path() / "tree/file-link"));
  EXPECT_FALSE(is_link(dir.path() / "tree/a"));
  EXPECT_FALSE(is_link(dir.path() / "missing"));

  remove_tree(dir.path() / "tree");
  EXPECT_FALSE(test::entry_exists(dir.path() / "tree"));
  EXPECT_EQ(test::read_file(outside), "kept");
  remove_tree(dir.path() / "tree");  // nothing there is no error
}

// Given a link to a folder, remove_tree removes only the link and leaves the folder's content in
// place.
TEST(RemoveTree, ALinkGivenItselfGoesAlone) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  test::TempDir dir;
  const auto outside = dir.write("outside/keep.txt", "kept");
  test::make_link(dir.path() / "outside", dir.path() / "link");
  remove_tree(dir.path() / "link");
  EXPECT_FALSE(is_link(dir.path() / "link"));
  EXPECT_EQ(test::read_file(outside), "kept");
}

}  // namespace
}  // namespace fennowick::utils::fs
