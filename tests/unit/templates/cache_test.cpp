/*
 * Tests the template cache's file layout, its reads and its writes, each in its own temporary
 * directory. `cache_path` places a file at cache directory, then provider folder, then file name.
 * `read_cached` gives nothing for a missing file. It also gives nothing, and logs a debug line
 * naming the path, for a file that is not valid UTF-8 or is a directory. `write_cached` replaces a
 * link at a cached file, but throws when the provider folder is itself a link, so nothing outside
 * the cache is written.
 */
#include "templates/cache.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/captured_log.hpp"
#include "support/links.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"
#include "utils/logs.hpp"

namespace fennowick::templates {
namespace {

TEST(CachePath, JoinsDirectoryProviderAndFile) {
  EXPECT_EQ(cache::cache_path("/c/templates", "acme", "mcp.hbs"),
            std::filesystem::path("/c/templates/acme/mcp.hbs"));
}

// The same read is made before and after the file exists: first nullopt, then the exact text with
// its trailing newline.
TEST(CacheRead, MissingFileIsNothing) {
  test::TempDir dir;
  EXPECT_EQ(cache::read_cached(dir.path(), "acme", "provider.toml"), std::nullopt);
  dir.write("acme/provider.toml", "name = 'acme'\n");
  EXPECT_EQ(cache::read_cached(dir.path(), "acme", "provider.toml"), "name = 'acme'\n");
}

TEST(CacheRead, UnreadableFileIsNothingWithADebugMessage) {
  test::TempDir dir;
  // A single high byte with no continuation bytes is not valid UTF-8, so this file exists but
  // cannot be read as text.
  const auto bad = dir.write("acme/mcp.hbs", "caf\xe9");
  // A directory named like a template makes the read fail in the filesystem, so only the message
  // up to the reason is checked for it.
  const auto folder = dir.mkdir("acme/skill.hbs");
  // Capturing at debug level is what lets the test see the messages the two failed reads log.
  const std::string out = test::captured_log(utils::logs::Level::debug, [&] {
    EXPECT_EQ(cache::read_cached(dir.path(), "acme", "mcp.hbs"), std::nullopt);
    EXPECT_EQ(cache::read_cached(dir.path(), "acme", "skill.hbs"), std::nullopt);
  });
  EXPECT_NE(out.find("] template cache: failed to read " + bad.string() +
                     ": stream did not contain valid UTF-8\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("] template cache: failed to read " + folder.string() + ": "),
            std::string::npos)
      << out;
}

// A link at a cached file, or at a provider's folder, is never written through.
TEST(CacheWrite, ReplacesALinkAndNeverLeavesTheCache) {
  // The test needs symbolic links, so it is skipped where they cannot be made.
  FENNOWICK_SKIP_WITHOUT_LINKS();
  test::TempDir dir;
  const auto cache_dir = dir.mkdir("cache");
  const auto outside = dir.write("outside/mcp.hbs", "theirs");
  dir.mkdir("cache/acme");
  test::make_link(outside, cache_dir / "acme/mcp.hbs");
  // Unlike the link at a single file above, beta is a whole provider folder that links to the
  // outside directory.
  test::make_link(outside.parent_path(), cache_dir / "beta");
  cache::write_cached(cache_dir, "acme", "mcp.hbs", "fetched");
  EXPECT_FALSE(std::filesystem::is_symlink(cache_dir / "acme/mcp.hbs"));
  EXPECT_EQ(test::read_file(cache_dir / "acme/mcp.hbs"), "fetched");
  // Writing through a linked provider folder throws instead of following it, so the outside file
  // keeps its text, as checked next.
  EXPECT_ANY_THROW(cache::write_cached(cache_dir, "beta", "mcp.hbs", "fetched"));
  EXPECT_EQ(test::read_file(outside), "theirs");
  // A provider folder that does not exist yet is created by the write.
  cache::write_cached(cache_dir, "new", "provider.toml", "made");
  EXPECT_EQ(test::read_file(cache_dir / "new/provider.toml"), "made");
}

}  // namespace
}  // namespace fennowick::templates
