/*
 * Tests the deploy cache journal: journal_lines formats (target, hash) pairs, and fold_journal
 * applies such text to a DeployCache, returning an empty string or a description of the first bad
 * line. A line changes the hash of every record with that target, but only when the file there now
 * hashes to the line's hash. record_landings appends lines to the journal file in the application
 * directory, load_cache folds that file into what it loads and save_cache removes it.
 */
#include "core/config/cache_journal.hpp"

#include <gtest/gtest.h>

#include "support/captured_log.hpp"
#include "support/temp_dir.hpp"
#include "utils/hash.hpp"
#include "utils/path.hpp"

namespace fennowick::core::config::cache {
namespace {

using utils::hash::sha256_hex;

// A file name the journal has to quote; Windows names hold no quotes or line breaks, but there
// the folder's backslashes need quoting.
#ifdef _WIN32
constexpr const char* QUOTED_NAME = "other name.md";
#else
// The name holds a space, quotes and a line break, each of which must survive quoting in a journal
// line.
constexpr const char* QUOTED_NAME = "other \"quoted\"\nname.md";
#endif

// Records for three files: one that holds `content`, one that holds something else, and one
// that is gone.
struct Deployed {
  test::TempDir dir;
  std::string held = dir.write("held.md", "content").string();
  std::string other = dir.write(QUOTED_NAME, "other").string();
  // Never written, so this record's target is missing on disk.
  std::string gone = (dir.path() / "gone.md").string();
  DeployCache cache;

  Deployed() {
    // Two providers record the same target, so one journal line must update both.
    insert_entry(cache, "p", "command", "a", {"old-a", held});
    insert_entry(cache, "q", "command", "a", {"old-q", held});
    insert_entry(cache, "p", "command", "b", {"old-b", other});
    insert_entry(cache, "p", "command", "c", {"old-c", gone});
  }

  // The argument is the item name ("a", "b" or "c") under provider p and kind command, not a path.
  std::string hash_of(const std::string& target) const {
    return get_entry(cache, "p", "command", target)->hash;
  }
};

TEST(CacheJournal, RecordsTakeTheHashTheirFileHoldsWhenTheJournalGivesIt) {
  Deployed deployed;
  // For held, the "older" line does not match what the file holds and the "content" line does;
  // other's line names a hash it does not hold, gone has no file, and the last target has no
  // record at all.
  const std::string journal = journal_lines({{deployed.held, sha256_hex("older")},
                                             {deployed.held, sha256_hex("content")},
                                             {deployed.other, sha256_hex("not what it holds")},
                                             {deployed.gone, sha256_hex("content")},
                                             {"/nowhere/recorded", sha256_hex("content")}});
  // An empty result means every line read cleanly.
  EXPECT_EQ(fold_journal(deployed.cache, journal), "");
  EXPECT_EQ(deployed.hash_of("a"), sha256_hex("content"));
  EXPECT_EQ(get_entry(deployed.cache, "q", "command", "a")->hash, sha256_hex("content"));
  EXPECT_EQ(deployed.hash_of("b"), "old-b");
  EXPECT_EQ(deployed.hash_of("c"), "old-c");
  // A target that needs quoting reads back.
  Deployed again;
  EXPECT_EQ(fold_journal(again.cache, journal_lines({{again.other, sha256_hex("other")}})), "");
  EXPECT_EQ(again.hash_of("b"), sha256_hex("other"));
}

// Lines before a malformed one are applied and the lines after it are not.
TEST(CacheJournal, AMalformedLineEndsWhatIsRead) {
  const std::string good = sha256_hex("content") + " ";
  for (const auto& [tail, problem] : std::vector<std::pair<std::string, std::string>>{
           {"garbage\n", "line 2: expected a hash and a target"},
           {good + "42\n", "line 2: expected the target as a string"},
           {good + "\"unterminated\n", "line 2: "}}) {
    Deployed deployed;
    const std::string text = journal_lines({{deployed.other, sha256_hex("other")}}) + tail +
                             journal_lines({{deployed.held, sha256_hex("content")}});
    // Only the expected prefix of the problem is compared.
    EXPECT_EQ(fold_journal(deployed.cache, text).substr(0, problem.size()), problem) << tail;
    EXPECT_EQ(deployed.hash_of("b"), sha256_hex("other")) << tail;
    EXPECT_EQ(deployed.hash_of("a"), "old-a") << tail;
  }
  // An append cut short.
  Deployed deployed;
  // The last line lacks its closing quote and line feed, as an interrupted append would leave it.
  const std::string torn = journal_lines({{deployed.other, sha256_hex("other")}}) + good + "\"/x";
  EXPECT_EQ(fold_journal(deployed.cache, torn), "line 2: unfinished");
  EXPECT_EQ(deployed.hash_of("b"), sha256_hex("other"));
}

TEST(CacheJournal, LoadingFoldsItInAndSavingRemovesIt) {
  Deployed deployed;
  const auto app = deployed.dir.mkdir(".fennowick");
  // A cache file is saved first so that the load below has something to fold the journal into.
  save_cache(deployed.cache, app);
  // record_landings returns the path of the journal file it appended to.
  EXPECT_EQ(record_landings(app, {{deployed.held, sha256_hex("content")}}),
            (app / utils::path::CACHE_JOURNAL_FILE_NAME).string());
  record_landings(app, {{deployed.other, sha256_hex("other")}});
  DeployCache loaded = load_cache(app);
  EXPECT_EQ(get_entry(loaded, "p", "command", "a")->hash, sha256_hex("content"));
  EXPECT_EQ(get_entry(loaded, "p", "command", "b")->hash, sha256_hex("other"));
  save_cache(loaded, app);
  // After a save the journal is gone, and the cache that was saved loads back unchanged.
  EXPECT_FALSE(std::filesystem::exists(app / utils::path::CACHE_JOURNAL_FILE_NAME));
  EXPECT_EQ(load_cache(app), loaded);
}

// A target that cannot be hashed, here a folder, leaves its record untouched and is only noted at
// debug level.
TEST(CacheJournal, AnUnreadableTargetKeepsItsRecordWithADebugRecord) {
  Deployed deployed;
  const std::string folder = (deployed.dir.path() / "folder.md").string();
  std::filesystem::create_directories(folder);
  insert_entry(deployed.cache, "p", "command", "d", {"old-d", folder});
  const std::string log = test::captured_log(utils::logs::Level::debug, [&] {
    EXPECT_EQ(fold_journal(deployed.cache, journal_lines({{folder, sha256_hex("content")}})), "");
  });
  EXPECT_EQ(deployed.hash_of("d"), "old-d");
  EXPECT_NE(log.find("cannot hash " + folder + " to check its journal line: "), std::string::npos)
      << log;
}

}  // namespace
}  // namespace fennowick::core::config::cache
