// The download policy and addresses, which need no server: what is refused is refused before
// any connection.
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/errors.hpp"
#include "templates/remote.hpp"

namespace fennowick::templates::remote {
namespace {

using Chain = std::vector<std::string>;
using test::error_chain_of;

// REGISTRY_URL appends the registry document path to REGISTRY_BASE_URL, and the shipped policy's
// base is that same base URL.
TEST(RemoteRegistryUrl, BuiltFromTheBuildHostOncePerProcess) {
  EXPECT_EQ(REGISTRY_BASE_URL, "https://" + std::string(build_config::REGISTRY_HOST) + "/");
  EXPECT_EQ(REGISTRY_URL.get(), std::string(REGISTRY_BASE_URL) + "v1/templates/registry.json");
  EXPECT_EQ(registry_policy().base_url, REGISTRY_BASE_URL);
  const std::string_view view = REGISTRY_URL;
  const std::string& text = REGISTRY_URL;
  // Equal data pointers show that the string_view and string conversions read the same stored text
  // rather than a copy.
  EXPECT_EQ(view.data(), text.data());

  // Eight threads read REGISTRY_URL at once; a single distinct address among them shows the value
  // is built once per process and shared.
  std::vector<const std::string*> seen(8);
  std::vector<std::thread> threads;
  for (auto& slot : seen)
    threads.emplace_back([&slot] { slot = &REGISTRY_URL.get(); });
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(std::set<const std::string*>(seen.begin(), seen.end()).size(), 1u);
}

// Three refusals by shape: http is refused as non-HTTPS; https outside the base as an untrusted
// domain, including an upper-case host, the base without its trailing slash and a host with an
// extra suffix; any other scheme, no scheme or an empty string as not starting with the base. No
// server is needed because each is refused before connecting.
TEST(RemotePolicy, RefusesEveryUrlOutsideTheBaseBeforeConnecting) {
  const FetchPolicy policy{"https://registry.example.test/"};
  const std::string must_start =
      "Remote template fetch failed: URL must start with https://registry.example.test/";
  const auto untrusted = [](const std::string& url) {
    return "Remote template fetch failed: untrusted domain. Only https://registry.example.test/ "
           "is supported, got: " +
           url;
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://registry.example.test/x",
       "Remote template fetch failed: non-HTTPS URL not allowed: http://registry.example.test/x"},
      {"https://other.example.test/x", untrusted("https://other.example.test/x")},
      {"https://REGISTRY.example.test/x", untrusted("https://REGISTRY.example.test/x")},
      {"https://registry.example.test", untrusted("https://registry.example.test")},
      {"https://registry.example.test.evil/x", untrusted("https://registry.example.test.evil/x")},
      {"ftp://registry.example.test/x", must_start},
      {"HTTP://registry.example.test/x", must_start},
      {"registry.example.test/x", must_start},
      {"", must_start},
  };
  for (const auto& [url, message] : cases) {
    EXPECT_EQ(error_chain_of([&] { fetch(url, policy); }), Chain{message}) << url;
  }
}

// The join leaves exactly one slash whatever the count on either side: a base ending in two
// slashes and a path starting with zero, one or two all give the same URL.
TEST(ProviderFileUrl, JoinsBaseAndPathWithOneSlash) {
  const FetchPolicy policy{"https://h.test//"};
  for (const char* path :
       {"providers/a/provider.toml", "/providers/a/provider.toml", "//providers/a/provider.toml"}) {
    EXPECT_EQ(provider_file_url(path, policy), "https://h.test/providers/a/provider.toml");
  }
  // Without a policy argument the shipped base, REGISTRY_BASE_URL, is used.
  EXPECT_EQ(provider_file_url("/x/provider.toml"),
            std::string(REGISTRY_BASE_URL) + "x/provider.toml");
}

}  // namespace
}  // namespace fennowick::templates::remote
