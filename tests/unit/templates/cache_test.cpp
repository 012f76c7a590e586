#include "templates/cache.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/captured_log.hpp"
#include "support/temp_dir.hpp"
#include "utils/logs.hpp"

namespace fennowick::templates {
namespace {

TEST(CachePath, JoinsDirectoryProviderAndFile) {
  EXPECT_EQ(cache::cache_path("/c/templates", "acme", "mcp.hbs"),
            std::filesystem::path("/c/templates/acme/mcp.hbs"));
}

TEST(CacheRead, MissingFileIsNothing) {
  test::TempDir dir;
  EXPECT_EQ(cache::read_cached(dir.path(), "acme", "provider.toml"), std::nullopt);
  dir.write("acme/provider.toml", "name = 'acme'\n");
  EXPECT_EQ(cache::read_cached(dir.path(), "acme", "provider.toml"), "name = 'acme'\n");
}

TEST(CacheRead, UnreadableFileIsNothingWithADebugMessage) {
  test::TempDir dir;
  const auto bad = dir.write("acme/mcp.hbs", "caf\xe9");
  const auto folder = dir.mkdir("acme/skill.hbs");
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

}  // namespace
}  // namespace fennowick::templates
