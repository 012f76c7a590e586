/*
 * Drives fetch against LocalRegistry, a local HTTPS server paired with a policy admitting its base
 * URL, to pin how downloads behave over the wire. The tests cover which URLs the shipped and local
 * policies admit, that only a 200 body is returned, redirect limits and schemes, gzip decoding,
 * the size and UTF-8 rules on bodies, certificate checks, unreachable and stalled servers, the
 * SSL_CERT_DIR warning and proxy choice. Failures are compared as error chains built by
 * error_chain_of, and server hit counts show whether a request reached the server at all. Proxy
 * tests rewrite the proxy variables through ClientEnvScope so that only the ones a case names are
 * set.
 */
#include "templates/remote.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "local_registry.hpp"
#include "platform/curl_library.hpp"
#include "support/captured_log.hpp"
#include "support/connect_proxy.hpp"
#include "support/temp_dir.hpp"
#include "utils/text.hpp"

namespace fennowick::templates::remote {
namespace {

// 10 * 1024 * 1024 = 10485760, the figure the over-limit message names.
constexpr std::size_t MIB_10 = 10 * 1024 * 1024;

// Without a policy argument the shipped one admits only REGISTRY_BASE_URL, so the local server is
// refused as untrusted; with the local policy, plain http to the same port is refused as
// non-HTTPS. Zero hits show neither request reached the server.
TEST(RemotePolicy, ShippedFetchAdmitsOnlyTheRegistryBase) {
  LocalRegistry local;
  local.server.serve("/", "root");
  EXPECT_EQ(
      error_chain_of([&] { fetch(local.server.base_url()); }),
      Chain{"Remote template fetch failed: untrusted domain. Only " +
            std::string(REGISTRY_BASE_URL) + " is supported, got: " + local.server.base_url()});
  const std::string plain = "http://127.0.0.1:" + std::to_string(local.server.port()) + "/";
  EXPECT_EQ(error_chain_of([&] { fetch(plain, local.policy); }),
            Chain{"Remote template fetch failed: non-HTTPS URL not allowed: " + plain});
  EXPECT_EQ(local.server.hits("/"), 0u);
}

// The body comes back byte for byte, non-ASCII text and newlines included.
TEST(RemoteFetch, ReturnsTheBodyOfA200) {
  LocalRegistry local;
  local.server.serve("/v1/greeting.txt", "héllo\nworld\n");
  EXPECT_EQ(fetch(local.server.url("/v1/greeting.txt"), local.policy), "héllo\nworld\n");
}

// The base URL with its trailing slash passes, unlike the base without it in the policy tests.
TEST(RemoteFetch, TheBaseUrlItselfPassesThePolicy) {
  LocalRegistry local;
  local.server.serve("/", "index");
  EXPECT_EQ(fetch(local.server.base_url(), local.policy), "index");
}

// Two message shapes: 204 and a 302 with no Location header end as a status for the URL, while 404
// and 500 come back as transfer errors after the URL.
TEST(RemoteFetch, StatusOtherThan200Fails) {
  LocalRegistry local;
  struct Case {
    int status;
    std::string message;  // after the URL-specific prefix
  };
  const std::vector<Case> cases = {
      {204, "Remote template fetch failed: 204 for {url}"},
      {302, "Remote template fetch failed: 302 for {url}"},  // no Location: not followed
      {404, "Remote template fetch failed for {url}: The requested URL returned error: 404"},
      {500, "Remote template fetch failed for {url}: The requested URL returned error: 500"},
  };
  for (const auto& c : cases) {
    const std::string path = "/status/" + std::to_string(c.status);
    local.server.serve(path, "", c.status);
    const std::string url = local.server.url(path);
    std::string expected = c.message;
    // Replaces the five characters of the {url} placeholder with the real address.
    expected.replace(expected.find("{url}"), 5, url);
    EXPECT_EQ(error_chain_of([&] { fetch(url, local.policy); }), Chain{expected});
  }
}

// /hop/N redirects to /hop/N-1; /hop/0 answers.
void serve_redirect_chain(test::HttpsServer& server, int length) {
  server.serve("/hop/0", "arrived");
  for (int i = 1; i <= length; ++i) {
    server.redirect("/hop/" + std::to_string(i), "/hop/" + std::to_string(i - 1));
  }
}

// With 11 hops, /hop/10 takes ten redirects and arrives; /hop/11 needs eleven and fails with the
// limit message.
TEST(RemoteFetch, FollowsAtMostTenRedirects) {
  LocalRegistry local;
  serve_redirect_chain(local.server, 11);
  EXPECT_EQ(fetch(local.server.url("/hop/10"), local.policy), "arrived");
  const std::string eleven = local.server.url("/hop/11");
  EXPECT_EQ(
      error_chain_of([&] { fetch(eleven, local.policy); }),
      Chain{"Remote template fetch failed for " + eleven + ": Maximum (10) redirects followed"});
}

// A redirect to the same server over https is followed; one to the http address fails with the
// URL-prefixed message, and one hit on /x shows that only the secure chain reached it.
TEST(RemoteFetch, FollowsRedirectsToHttpsOnly) {
  LocalRegistry local;
  local.server.serve("/x", "arrived");
  local.server.redirect("/secure", local.server.url("/x"));
  const std::string plain = "http://127.0.0.1:" + std::to_string(local.server.port()) + "/x";
  local.server.redirect("/plain", plain);
  EXPECT_EQ(fetch(local.server.url("/secure"), local.policy), "arrived");
  const std::string url = local.server.url("/plain");
  const Chain chain = error_chain_of([&] { fetch(url, local.policy); });
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_TRUE(chain[0].starts_with("Remote template fetch failed for " + url + ": ")) << chain[0];
  EXPECT_EQ(local.server.hits("/x"), 1u);
}

// 2000 numbered lines give a body big enough to compress; fetch must return the decoded text,
// equal to the original.
TEST(RemoteFetch, DecodesAGzipBody) {
  LocalRegistry local;
  std::string text;
  for (int i = 0; i < 2000; ++i)
    text += "line " + std::to_string(i) + "\n";
  local.server.serve_gzip("/big.txt", text);
  EXPECT_EQ(fetch(local.server.url("/big.txt"), local.policy), text);
}

// Exactly MIB_10 bytes is accepted; one byte more fails while reading the body, with a message
// naming the limit.
TEST(RemoteFetch, BodyIsLimitedToTenMebibytes) {
  LocalRegistry local;
  local.server.serve("/exact", std::string(MIB_10, 'a'));
  local.server.serve("/over", std::string(MIB_10 + 1, 'a'));
  EXPECT_EQ(fetch(local.server.url("/exact"), local.policy).size(), MIB_10);
  EXPECT_EQ(error_chain_of([&] { fetch(local.server.url("/over"), local.policy); }),
            Chain{"Failed to read remote template response body: response body is larger than "
                  "10485760 bytes"});
}

// A body that is not valid UTF-8 fails while reading, not as a transfer error.
TEST(RemoteFetch, BodyMustBeUtf8) {
  LocalRegistry local;
  local.server.serve("/latin1", std::string("caf\xe9"));
  EXPECT_EQ(error_chain_of([&] { fetch(local.server.url("/latin1"), local.policy); }),
            Chain{"Failed to read remote template response body: stream did not contain valid "
                  "UTF-8"});
}

// The stranger's policy admits its own base URL, so only the certificate check can refuse it; the
// word certificate is searched case-insensitively because TLS backends word the error differently.
TEST(RemoteFetch, VerifiesTheServerCertificate) {
  LocalRegistry trusted;
  test::HttpsServer stranger;  // signed by a CA this process does not trust
  stranger.serve("/x", "secret");
  const std::string url = stranger.url("/x");
  const Chain chain = error_chain_of([&] { fetch(url, FetchPolicy{stranger.base_url()}); });
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_TRUE(chain[0].starts_with("Remote template fetch failed for " + url + ": ")) << chain[0];
  // Schannel names it "CertGetCertificateChain trust error ...".
  EXPECT_NE(utils::text::ascii_lower(chain[0]).find("certificate"), std::string::npos) << chain[0];
}

TEST(RemoteFetch, UnreachableServerIsAClientError) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows tests' servers run on beside wine after the test ends";
#endif
  std::string url;
  {
    LocalRegistry gone;
    url = gone.server.url("/x");
  }
  const Chain chain = error_chain_of([&] { fetch(url, FetchPolicy{url.substr(0, 8)}); });
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_TRUE(chain[0].starts_with("Remote template fetch failed for " + url + ": ")) << chain[0];
}

// A server that answers and then sends nothing more, or that never answers, is given up after
// the stall limit (shortened here) with the usual failure.
TEST(RemoteFetch, AServerThatStallsIsGivenUp) {
  LocalRegistry local;
  // The stall limit is cut to 2 seconds: one path stalls after its headers, the other waits 4
  // seconds, twice the limit, before answering at all.
  const FetchPolicy impatient{local.server.base_url(), std::chrono::seconds(2)};
  local.server.serve(
      "/after-headers",
      {.status = 200, .body = "never sent", .headers = {}, .pace = test::Pace::stalled});
  local.server.serve(
      "/before-headers",
      {.status = 200, .body = "late", .headers = {}, .delay = std::chrono::seconds(4)});
  for (const char* path : {"/after-headers", "/before-headers"}) {
    const std::string url = local.server.url(path);
    EXPECT_EQ(
        error_chain_of([&] { fetch(url, impatient); }),
        Chain{"Remote template fetch failed for " + url + ": no data received for 2 seconds"});
  }
}

// The limit is on a stall, not on the whole download: a byte a second for longer than the
// limit still arrives whole.
TEST(RemoteFetch, ASlowDownloadThatKeepsMovingFinishes) {
  LocalRegistry local;
  // local.policy keeps the default STALL_LIMIT, and 40 bytes at one a second must take longer than
  // that limit for the test to mean anything.
  ASSERT_EQ(local.policy.stall_limit, STALL_LIMIT);
  const std::string body(40, 's');
  ASSERT_GT(std::chrono::seconds(body.size()), STALL_LIMIT);
  local.server.serve("/drip", {.status = 200,
                               .body = body,
                               .headers = {},
                               .pace = test::Pace::byte_by_byte,
                               .pause = std::chrono::seconds(1)});
  // Each pause is only a second, shorter than the stall limit, so the whole body arrives.
  EXPECT_EQ(fetch(local.server.url("/drip"), local.policy), body);
}

// Schannel cannot read a folder of certificates: there SSL_CERT_DIR is said to be ignored, once
// a run; OpenSSL reads it silently. The download itself goes on either way.
TEST(RemoteFetch, ACertificateFolderIsUsedOrSaidToBeIgnored) {
  LocalRegistry local;
  const test::TempDir folder;
  // Points SSL_CERT_DIR at an empty temporary folder for the client while this scope lives.
  const test::ClientEnvScope with_dir({{"SSL_CERT_DIR", folder.path().string()}});
  local.server.serve("/a", "one");
  const auto warnings = test::warnings_of([&] {
    EXPECT_EQ(fetch(local.server.url("/a"), local.policy), "one");
    EXPECT_EQ(fetch(local.server.url("/a"), local.policy), "one");
  });
  // Two fetches yield at most one warning, so on systems that ignore the folder it is reported
  // once, not once a download.
  if (platform::curl_library::reads_certificate_folder()) {
    EXPECT_EQ(warnings, Chain{});
  } else {
    EXPECT_EQ(warnings, Chain{"SSL_CERT_DIR is set, but this system's TLS cannot read a folder of "
                              "certificates and ignores it: name a file of them in SSL_CERT_FILE"});
  }
}

// Whether two names are one variable: on Windows, whatever their case.
bool same_variable(std::string_view a, std::string_view b) {
#ifdef _WIN32
  // Windows environment names are case-insensitive, so the two are compared in lower case.
  return utils::text::ascii_lower(std::string(a)) == utils::text::ascii_lower(std::string(b));
#else
  return a == b;
#endif
}

// How many of `env`'s names are the variable `name`.
std::size_t spellings(const std::map<std::string, std::string>& env, std::string_view name) {
  // Counts the names in env that are the same variable as name, which on Windows lets NO_PROXY and
  // no_proxy count as one.
  return std::ranges::count_if(env,
                               [&](const auto& entry) { return same_variable(entry.first, name); });
}

// Environment that names one proxy variable per entry; every other proxy
// variable is removed.
test::EnvChanges proxy_env(const std::map<std::string, std::string>& set) {
  // Each of the eight names is set when the case names it exactly; otherwise it is removed, unless
  // another spelling of the same variable is named. On Windows, clearing NO_PROXY after setting
  // no_proxy would clear the value just set, since both are one variable.
  test::EnvChanges changes;
  for (const char* name : {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY",
                           "http_proxy", "NO_PROXY", "no_proxy"}) {
    const auto it = set.find(name);
    if (it != set.end()) {
      changes[name] = it->second;
    } else if (spellings(set, name) == 0) {
      changes[name] = std::nullopt;
    }
  }
  return changes;
}

// Labels a failing case with its variables, one name=value pair after another.
std::string describe(const std::map<std::string, std::string>& env) {
  std::string text;
  for (const auto& [name, value] : env)
    text += name + "=" + value + " ";
  return text;
}

TEST(RemoteProxy, DownloadsGoThroughTheChosenProxy) {
  LocalRegistry local;
  local.server.serve("/x", "through");
  const std::string url = local.server.url("/x");
  const std::string& host = local.server.host();
  const std::string target = host + ":" + std::to_string(local.server.port());
  // Each ConnectProxy records the targets it was asked to connect to, which shows whether a
  // download went through it.
  test::ConnectProxy all, https, http;
  struct Case {
    std::map<std::string, std::string> env;
    const test::ConnectProxy* expected;  // nullptr: a direct connection
  };
  const Case cases[] = {
      {{{"ALL_PROXY", all.url()}, {"HTTPS_PROXY", https.url()}}, &all},
      {{{"https_proxy", https.url()}, {"HTTP_PROXY", http.url()}}, &https},
      {{{"HTTP_PROXY", http.url()}}, &http},
      {{{"ALL_PROXY", all.url()}, {"NO_PROXY", host}}, nullptr},
      {{{"ALL_PROXY", all.url()}, {"no_proxy", host}}, nullptr},
      {{{"ALL_PROXY", all.url()}, {"NO_PROXY", "other.test"}, {"no_proxy", host}}, &all},
  };
  std::size_t direct = 0;
  std::size_t ran = 0;
  std::map<const test::ConnectProxy*, std::size_t> through;
  for (const Case& c : cases) {
    // Which spelling wins cannot be asked where both are one variable.
    if (spellings(c.env, "NO_PROXY") > 1) continue;
    ++ran;
    test::ClientEnvScope env(proxy_env(c.env));
    EXPECT_EQ(fetch(url, local.policy), "through") << describe(c.env);
    // Counts this case either against its expected proxy or as a direct connection.
    ++(c.expected ? through[c.expected] : direct);
    // After each case every proxy must have seen the target exactly as many times as it was
    // expected, so an unchosen proxy shows no new connection.
    for (const test::ConnectProxy* proxy : {&all, &https, &http}) {
      EXPECT_EQ(proxy->targets(), std::vector<std::string>(through[proxy], target))
          << describe(c.env);
    }
  }
  // Every case that ran reached the server exactly once.
  EXPECT_EQ(local.server.hits("/x"), ran);
  // Two cases go direct, the ones whose NO_PROXY or no_proxy names the host; the last goes through
  // the ALL_PROXY proxy because NO_PROXY is preferred to no_proxy, so the count is 2 whether or
  // not it runs.
  EXPECT_EQ(direct, 2u);
}

}  // namespace
}  // namespace fennowick::templates::remote
