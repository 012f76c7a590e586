// Provider files fetched from a local registry through the template cache.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "local_registry.hpp"
#include "support/captured_log.hpp"
#include "support/temp_dir.hpp"
#include "templates/remote.hpp"
#include "utils/fs.hpp"
#include "utils/hash.hpp"

namespace fennowick::templates {
namespace {

using remote::Chain;
using remote::error_chain_of;
using remote::fetch_provider_file;
using remote::Refresh;

// A registry serving one provider file, and a template cache in a temporary home (a folder of
// the test's own: Windows's per-user folder cannot be moved for a test).
class ProviderFile : public ::testing::Test {
 protected:
  // Declared first because members are initialised in declaration order, so the temporary home
  // exists before cache_dir and cached are computed from its path.
  test::TempDir home;
  remote::LocalRegistry local;
  std::filesystem::path cache_dir = home.path() / "fennowick/cache/templates";
  std::filesystem::path cached = cache_dir / "acme/provider.toml";
  // Depends on local being declared above it, since the server must exist before its URL can be
  // read.
  std::string url = local.server.url("/providers/acme/provider.toml");
  std::string published = "[features.mcp]\ntarget = 'x'\n";
  // Hex SHA-256 of the published body: the checksum a caller passes when it expects exactly what
  // the server holds.
  std::string published_sum = utils::hash::sha256_hex(published);

  // Registers the body at the same path url points to, so each test starts with the file
  // available, nothing cached and no hits.
  void SetUp() override { local.server.serve("/providers/acme/provider.toml", published); }

  // Fetches acme's provider.toml through the cache with local.policy, which admits the local
  // server; refresh defaults to no, so only tests that pass Refresh::yes bypass a cached copy.
  std::string get(const std::optional<std::string>& checksum, Refresh refresh = Refresh::no) {
    return fetch_provider_file("acme", "provider.toml", url, checksum, cache_dir, refresh,
                               local.policy);
  }
  // Counts server hits on the file's path, so a test can tell a cache hit (count unchanged) from a
  // download.
  std::size_t downloads() const { return local.server.hits("/providers/acme/provider.toml"); }
  // Writes straight into the file fetch_provider_file reads from, without any checksum, to set up
  // stale or foreign cached copies.
  void put_cached(std::string_view text) const { utils::fs::write_file(cached, text); }
};

// The first call finds nothing cached, downloads once and writes the cache; the second call with
// the same checksum is answered from the cache, so the hit count stays at 1.
TEST_F(ProviderFile, DownloadsAndCachesWhatIsMissing) {
  EXPECT_EQ(get(published_sum), published);
  EXPECT_EQ(test::read_file(cached), published);
  EXPECT_EQ(downloads(), 1u);
  EXPECT_EQ(get(published_sum), published);  // now served from the cache
  EXPECT_EQ(downloads(), 1u);
}

// With no checksum to compare against, whatever is cached is returned as is, even text that
// differs from the published body, and the server is never asked.
TEST_F(ProviderFile, WithoutChecksumAnyCachedCopyServes) {
  put_cached("stale but trusted");
  EXPECT_EQ(get(std::nullopt), "stale but trusted");
  EXPECT_EQ(downloads(), 0u);
}

// Each pass plants a stale copy whose hash differs from published_sum, so each fetch downloads and
// overwrites it: two passes, two downloads. The second copy is not valid UTF-8 and is replaced
// like the first.
TEST_F(ProviderFile, CachedCopyNotMatchingTheChecksumIsReplaced) {
  for (std::string_view stale : {std::string_view("old"), std::string_view("caf\xe9")}) {
    put_cached(stale);
    EXPECT_EQ(get(published_sum), published);
    EXPECT_EQ(test::read_file(cached), published);
  }
  EXPECT_EQ(downloads(), 2u);
}

// The first call's checksum matches the planted copy, so it is served without a download;
// Refresh::yes then downloads despite that valid copy and rewrites the cache, for one download in
// all.
TEST_F(ProviderFile, RefreshBypassesAValidCachedCopy) {
  const std::string old = "old = true\n";
  put_cached(old);
  EXPECT_EQ(get(utils::hash::sha256_hex(old), Refresh::no), old);
  EXPECT_EQ(get(std::nullopt, Refresh::yes), published);
  EXPECT_EQ(test::read_file(cached), published);
  EXPECT_EQ(downloads(), 1u);
}

// The downloaded body cannot match this expected checksum; the message gives expected before got.
// Nothing is written when the cache was empty, and a copy already there survives a failed
// refreshing fetch.
TEST_F(ProviderFile, ChecksumMismatchLeavesTheCacheUntouched) {
  const std::string expected = std::string(64, '0');
  const std::string message = "Checksum mismatch for provider.toml (provider 'acme'): expected " +
                              expected + ", got " + published_sum;
  EXPECT_EQ(error_chain_of([&] { get(expected); }), Chain{message});
  EXPECT_FALSE(std::filesystem::exists(cached));

  put_cached("kept");
  EXPECT_EQ(error_chain_of([&] { get(expected, Refresh::yes); }), Chain{message});
  EXPECT_EQ(test::read_file(cached), "kept");
}

// Checksums compare case-sensitively: the upper-case hex of the right sum is refused even though
// the cached copy's content is correct, and the message reports the lower-case sum as got.
TEST_F(ProviderFile, UpperCaseChecksumNeverMatches) {
  std::string upper = published_sum;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  put_cached(published);
  EXPECT_EQ(error_chain_of([&] { get(upper); }),
            Chain{"Checksum mismatch for provider.toml (provider 'acme'): expected " + upper +
                  ", got " + published_sum});
}

// The fetch error is wrapped once with the file and provider names, giving one message rather than
// a chain of two.
TEST_F(ProviderFile, DownloadFailureNamesFileAndProvider) {
  local.server.serve("/providers/acme/provider.toml", "", 404);
  EXPECT_EQ(error_chain_of([&] { get(std::nullopt); }),
            Chain{"Failed to fetch provider.toml for provider 'acme': Remote template fetch "
                  "failed for " +
                  url + ": The requested URL returned error: 404"});
  // The shipped policy refuses the local server.
  EXPECT_EQ(error_chain_of([&] {
              // Without a policy argument the shipped policy applies, which refuses this http URL
              // before any connection.
              fetch_provider_file("acme", "mcp.hbs", "http://h/mcp.hbs", std::nullopt, cache_dir,
                                  Refresh::yes);
            }),
            Chain{"Failed to fetch mcp.hbs for provider 'acme': Remote template fetch failed: "
                  "non-HTTPS URL not allowed: http://h/mcp.hbs"});
}

// A plain file at cache_dir/acme stops the provider directory from being created, so writing the
// downloaded copy fails.
TEST_F(ProviderFile, CacheWriteFailureIsTheFileSystemError) {
  utils::fs::write_file(cache_dir / "acme", "a file where the provider directory belongs");
  const Chain chain = error_chain_of([&] { get(published_sum); });
  EXPECT_EQ(chain.size(), 1u);
  // One message that is not the "Failed to fetch" wrapper: the file-system error reaches the
  // caller as it is.
  EXPECT_FALSE(chain.empty() || chain[0].starts_with("Failed to fetch")) << chain[0];
}

// Nothing is cached at the start, so reading the cached copy fails; that failure is logged at
// debug level and the file is then downloaded once.
TEST_F(ProviderFile, UnreadableCachedCopyLeavesADebugRecord) {
  const std::string log = test::captured_log(utils::logs::Level::debug,
                                             [&] { EXPECT_EQ(get(published_sum), published); });
  EXPECT_EQ(downloads(), 1u);
  EXPECT_NE(log.find("no usable cached copy of provider.toml for provider 'acme': "),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace fennowick::templates
