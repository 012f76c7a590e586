/*
 * Tests DeployCache and its file: insert_entry, get_entry and remove_entry on the nested provider,
 * kind and item maps, the entries and target_paths listings, the text form written by
 * cache_to_toml and read by parse_cache with its faults, and load_cache and save_cache on an
 * application directory. load_cache turns a missing or malformed file into an empty cache and
 * notes why at debug level. save_cache replaces the file whole, leaves no temporary file beside
 * it, and through StagedWrites writes nothing until the commit. One test shows that a write
 * failing part way keeps the old file.
 */
#include "core/config/cache.hpp"

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

#include "engine/staged_writes.hpp"
#include "support/captured_log.hpp"
#include "support/errors.hpp"
#include "support/fresh_process.hpp"
#include "support/temp_dir.hpp"
#include "utils/logs.hpp"

namespace fennowick::core::config::cache {
namespace {

// A workspace with its application directory.
struct Workspace {
  test::TempDir dir;
  // The application directory is made up front so saves have somewhere to write.
  Workspace() { dir.mkdir(".fennowick"); }
  std::filesystem::path app() const { return dir.path() / ".fennowick"; }
  std::filesystem::path cache_file() const { return app() / "cache.toml"; }
};

// The debug records of `body`.
std::string debug_output(const std::function<void()>& body) {
  return test::captured_log(utils::logs::Level::debug, body);
}

// Counts the entries in the folder, which shows whether a temporary file was left behind.
std::size_t file_count(const std::filesystem::path& dir) {
  const std::filesystem::directory_iterator files(dir);
  return static_cast<std::size_t>(std::distance(begin(files), end(files)));
}

bool mentions(const std::string& output, const std::string& text) {
  return output.find(text) != std::string::npos;
}

DeployCache two_records() {
  DeployCache cache;
  insert_entry(cache, "mycode", "command", "hello", {"h1", "/w/.mycode/commands/hello.md"});
  insert_entry(cache, "mycode", "mcp", "_", {"h2", "/w/.mycode/mcp.json"});
  return cache;
}

// get_entry returns nullptr on a miss at any level and insert_entry overwrites an existing record.
TEST(CacheEntries, InsertCreatesMapsAndReplaces) {
  DeployCache cache;
  EXPECT_EQ(get_entry(cache, "p", "skill", "a"), nullptr);
  insert_entry(cache, "p", "skill", "a", {"h1", "t1"});
  ASSERT_NE(get_entry(cache, "p", "skill", "a"), nullptr);
  EXPECT_EQ(*get_entry(cache, "p", "skill", "a"), (CacheEntry{"h1", "t1"}));
  insert_entry(cache, "p", "skill", "a", {"h2", "t2"});
  EXPECT_EQ(*get_entry(cache, "p", "skill", "a"), (CacheEntry{"h2", "t2"}));
  EXPECT_EQ(get_entry(cache, "p", "command", "a"), nullptr);
  EXPECT_EQ(get_entry(cache, "p", "skill", "b"), nullptr);
  EXPECT_EQ(get_entry(cache, "q", "skill", "a"), nullptr);
  // The lookups for kind command and for provider q created no maps: p still has only its skill
  // map.
  EXPECT_EQ(cache.providers.at("p").size(), 1u);
}

// remove_entry returns false for a miss at the item, kind or provider level and then leaves the
// cache equal to a fresh copy.
TEST(CacheEntries, RemoveKeepsTheEmptiedMaps) {
  DeployCache cache = two_records();
  EXPECT_FALSE(remove_entry(cache, "mycode", "command", "other"));
  EXPECT_FALSE(remove_entry(cache, "mycode", "skill", "hello"));
  EXPECT_FALSE(remove_entry(cache, "nobody", "command", "hello"));
  EXPECT_EQ(cache, two_records());
  EXPECT_TRUE(remove_entry(cache, "mycode", "command", "hello"));
  EXPECT_EQ(get_entry(cache, "mycode", "command", "hello"), nullptr);
  EXPECT_TRUE(cache.providers.at("mycode").at("command").empty());
  EXPECT_NE(get_entry(cache, "mycode", "mcp", "_"), nullptr);
  // The emptied command map is still written, as a header with no keys.
  EXPECT_EQ(cache_to_toml(cache),
            "[providers.mycode.command]\n"
            "\n"
            "[providers.mycode.mcp._]\n"
            "hash = \"h2\"\n"
            "target = \"/w/.mycode/mcp.json\"\n");
}

TEST(CacheEntries, EveryRecordListed) {
  const DeployCache cache = two_records();
  using Pair = std::pair<std::filesystem::path, std::string>;
  // Both listings go provider, kind, item in order, so command comes before mcp.
  EXPECT_EQ(entries(cache), (std::vector<Pair>{{"/w/.mycode/commands/hello.md", "h1"},
                                               {"/w/.mycode/mcp.json", "h2"}}));
  EXPECT_EQ(target_paths(cache), (std::vector<std::filesystem::path>{"/w/.mycode/commands/hello.md",
                                                                     "/w/.mycode/mcp.json"}));
  EXPECT_TRUE(entries(DeployCache{}).empty());
}

TEST(CacheFile, OneHeaderPerItem) {
  DeployCache cache = two_records();
  cache.providers["idle"];
  cache.providers["mycode"]["skill"];
  // Every empty map gets a header of its own, tables are sorted by provider and then kind, and a
  // blank line separates them.
  EXPECT_EQ(cache_to_toml(cache),
            "[providers.idle]\n"
            "\n"
            "[providers.mycode.command.hello]\n"
            "hash = \"h1\"\n"
            "target = \"/w/.mycode/commands/hello.md\"\n"
            "\n"
            "[providers.mycode.mcp._]\n"
            "hash = \"h2\"\n"
            "target = \"/w/.mycode/mcp.json\"\n"
            "\n"
            "[providers.mycode.skill]\n");
  EXPECT_EQ(parse_cache(cache_to_toml(cache)), cache);
  // An empty cache writes an empty string.
  EXPECT_EQ(cache_to_toml(DeployCache{}), "");
}

TEST(CacheFile, NamesAndPathsThatNeedQuotingReadBack) {
  DeployCache cache;
  const std::vector<std::string> awkward = {"",          "a.b",      "with space",  "é",
                                            "quote\"'",  "[x]",      "back\\slash", "line\nbreak",
                                            "tab\t\x01", "#comment", "=",           "'''"};
  for (const auto& text : awkward) {
    insert_entry(cache, text, "skill", text, {text, "C:\\Users\\" + text + "\\a b.md"});
  }
  const std::string toml = cache_to_toml(cache);
  EXPECT_EQ(parse_cache(toml), cache) << toml;
}

TEST(CacheFile, ShapeFaults) {
  // A bare [providers] table reads as an empty cache, and unknown keys such as other and extra are
  // ignored.
  EXPECT_EQ(parse_cache("[providers]"), DeployCache{});
  EXPECT_EQ(parse_cache("other = 1\n[providers.p.mcp._]\nhash = 'h'\ntarget = 't'\nextra = 2"), [] {
    DeployCache cache;
    insert_entry(cache, "p", "mcp", "_", {"h", "t"});
    return cache;
  }());
  struct Case {
    const char* text;
    const char* fault;
  };
  for (const Case& c : {
           Case{"[providers.p.mcp._]\nhash = 'h'", "missing field `target` at line 1 column 1"},
           Case{"[providers.p.mcp._]\nhash = 1\ntarget = 't'",
                "invalid type: integer `1`, expected a string at line 2 column 8"},
           Case{"providers = 'x'",
                "invalid type: string \"x\", expected a map at line 1 column 13"},
           Case{"[providers.p.mcp]\n_ = 'x'",
                "invalid type: string \"x\", expected struct CacheEntry at line 2 column 5"},
           Case{"[providers.p.mcp._]\nhash = 'h'\nhash = 'i'",
                "duplicate field `hash` at line 3 column 1"},
       }) {
    // error_chain_of collects the messages of the thrown error and its causes; each fault here
    // yields exactly one.
    EXPECT_EQ(test::error_chain_of([&] { parse_cache(c.text); }), std::vector<std::string>{c.fault})
        << c.text;
  }
}

TEST(CacheFile, TheMergeKeyIsOptionalAndAValueOfAnotherTypeIsIgnored) {
  DeployCache expected;
  insert_entry(expected, "p", "mcp", "_", {"h", "t", "json"});
  insert_entry(expected, "p", "command", "c", {"h", "u"});
  insert_entry(expected, "p", "skill", "s", {"h", "v"});
  // The integer merge value on skill s is dropped, so that record reads as having no merge.
  EXPECT_EQ(parse_cache("[providers.p.mcp._]\nhash = 'h'\ntarget = 't'\nmerge = 'json'\n"
                        "[providers.p.command.c]\nhash = 'h'\ntarget = 'u'\n"
                        "[providers.p.skill.s]\nhash = 'h'\ntarget = 'v'\nmerge = 1\n"),
            expected);
  EXPECT_EQ(parse_cache(cache_to_toml(expected)), expected);
  // find and rfind agree, so "merge" appears once in the text, only for the one record that has
  // it.
  EXPECT_EQ(cache_to_toml(expected).find("merge"), cache_to_toml(expected).rfind("merge"));
}

TEST(CacheFile, TheMergedKeyIsOptionalAndAValueOfAnotherTypeIsIgnored) {
  DeployCache expected;
  insert_entry(expected, "p", "mcp", "_", {"h", "t", "json", "{}"});
  insert_entry(expected, "p", "skill", "s", {"h", "v", "json"});
  // The integer merged value is dropped while that record keeps its merge.
  EXPECT_EQ(parse_cache("[providers.p.mcp._]\nhash = 'h'\ntarget = 't'\nmerged = '{}'\n"
                        "merge = 'json'\n"
                        "[providers.p.skill.s]\nhash = 'h'\ntarget = 'v'\nmerge = 'json'\n"
                        "merged = 2\n"),
            expected);
  EXPECT_EQ(parse_cache(cache_to_toml(expected)), expected);
}

TEST(CacheFile, MissingFileLoadsEmptyAndSavesAsEmptyFile) {
  Workspace ws;
  // loaded starts non-empty, so the check below shows the load replaced it.
  DeployCache loaded = two_records();
  const auto output = debug_output([&] { loaded = load_cache(ws.app()); });
  EXPECT_EQ(loaded, DeployCache{});
  EXPECT_TRUE(mentions(output, "cache: cache.toml not found or unreadable, treating as miss"))
      << output;
  save_cache(loaded, ws.app());
  // Saving an empty cache still writes a file, and it is empty.
  EXPECT_EQ(test::read_file(ws.cache_file()), "");
  EXPECT_EQ(load_cache(ws.app()), DeployCache{});
}

TEST(CacheFile, SaveAndLoadOnDisk) {
  Workspace ws;
  ws.dir.write(".fennowick/cache.toml",
               "stale = true\n[providers.old.skill.x]\nhash='1'\ntarget='2'");
  DeployCache cache = two_records();
  insert_entry(cache, "my code", "agent-ignore", "_", {"h3", "/w/with space/.ignore"});
  save_cache(cache, ws.app());
  EXPECT_EQ(load_cache(ws.app()), cache);
  const std::string text = test::read_file(ws.cache_file());
  EXPECT_FALSE(mentions(text, "stale")) << text;
  EXPECT_FALSE(mentions(text, "old")) << text;
  // No temporary file is left beside the cache.
  EXPECT_EQ(file_count(ws.dir.path() / ".fennowick"), 1u);
}

// A cache file from before the save under test.
constexpr std::string_view OLD_CACHE_TEXT = "[providers.p.skill.a]\nhash = \"h\"\ntarget = \"t\"\n";

TEST(CacheFile, AStagedSaveKeepsTheOldFileUntilItsCommit) {
  Workspace ws;
  ws.dir.write(".fennowick/cache.toml", OLD_CACHE_TEXT);
  const utils::gate::Gate gate(utils::gate::Bounds{.root = ws.app()});
  engine::staged_writes::StagedWrites staged(gate);
  // A staged save leaves the old file as it is until commit writes the new text.
  save_cache(two_records(), ws.app(), staged);
  EXPECT_EQ(test::read_file(ws.cache_file()), OLD_CACHE_TEXT);
  staged.commit();
  EXPECT_EQ(load_cache(ws.app()), two_records());
  EXPECT_EQ(file_count(ws.dir.path() / ".fennowick"), 1u);
}

TEST(CacheFile, MalformedFileCountsAsMissing) {
  Workspace ws;
  ws.dir.write(".fennowick/cache.toml", "[providers.p.command.a]\nhash = 'h'\n");
  DeployCache loaded = two_records();
  // The parse error of the malformed file is logged at debug level and the cache loads empty.
  const auto output = debug_output([&] { loaded = load_cache(ws.app()); });
  EXPECT_EQ(loaded, DeployCache{});
  EXPECT_TRUE(mentions(output,
                       "cache: failed to parse cache.toml, treating as miss: missing field "
                       "`target` at line 1 column 1"))
      << output;
}

TEST(CacheFile, MissingApplicationDirectoryLoadsEmpty) {
  test::TempDir dir;
  // A missing application directory also loads as empty.
  EXPECT_EQ(load_cache(dir.path() / ".fennowick"), DeployCache{});
}

TEST(CacheFile, FailedSaveKeepsTheOldFileWhole) {
#ifdef _WIN32
  // The test is skipped on Windows, as the reason passed to GTEST_SKIP states.
  GTEST_SKIP() << "Windows has no file-size limit to make a write fail part way";
#else
  // SIGXFSZ is ignored so that the oversized write returns an error instead of ending the child;
  // the 16-byte limit is smaller than the new cache text. The error chain holds the save's message
  // and one cause, and the old file stays whole with no temporary beside it.
  Workspace ws;
  ws.dir.write(".fennowick/cache.toml", OLD_CACHE_TEXT);
  // In a child: the lowered hard limit could not be raised again for the tests after this.
  FENNOWICK_IN_FRESH_PROCESS({
    // Files may not grow beyond a few bytes: the write of the new text fails.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const auto chain = test::error_chain_of([&] { save_cache(two_records(), ws.app()); });
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain.front(), "failed to write cache.toml");
    EXPECT_EQ(test::read_file(ws.cache_file()), OLD_CACHE_TEXT);
    EXPECT_EQ(file_count(ws.dir.path() / ".fennowick"), 1u);
  });
#endif
}

}  // namespace
}  // namespace fennowick::core::config::cache
