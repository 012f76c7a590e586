/*
 * Checks how from_environment picks a proxy and a no-proxy list from environment variables read
 * through a lookup callback, so the real environment is never touched. The cases fix the order:
 * ALL_PROXY, then HTTPS_PROXY, then HTTP_PROXY, each upper-case spelling before its lower-case
 * one, with an empty value skipped as if unset. NO_PROXY is likewise preferred to no_proxy unless
 * it is empty, and with none set the list is empty.
 */
#include "templates/proxy.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace fennowick::templates::proxy {
namespace {

TEST(RemoteProxy, ChosenFromTheEnvironmentInOrder) {
  struct Case {
    std::map<std::string, std::string> env;
    ProxySettings expected;
  };
  const Case cases[] = {
      {{}, {std::nullopt, ""}},
      {{{"ALL_PROXY", "a"}, {"HTTPS_PROXY", "s"}, {"HTTP_PROXY", "h"}}, {"a", ""}},
      {{{"all_proxy", "a"}, {"HTTPS_PROXY", "s"}}, {"a", ""}},
      {{{"ALL_PROXY", "A"}, {"all_proxy", "a"}}, {"A", ""}},
      {{{"https_proxy", "s"}, {"HTTP_PROXY", "h"}}, {"s", ""}},
      {{{"HTTP_PROXY", "h"}}, {"h", ""}},
      {{{"http_proxy", "h"}}, {"h", ""}},
      {{{"ALL_PROXY", ""}, {"https_proxy", "s"}}, {"s", ""}},
      {{{"NO_PROXY", "x.test"}, {"no_proxy", "y.test"}}, {std::nullopt, "x.test"}},
      {{{"NO_PROXY", ""}, {"no_proxy", "y.test"}}, {std::nullopt, "y.test"}},
  };
  for (const Case& c : cases) {
    // A name missing from the case's map gives nullopt; a name present with an empty value gives
    // an empty string.
    const auto lookup = [&](std::string_view name) -> std::optional<std::string> {
      const auto it = c.env.find(std::string(name));
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    // Printing the case's map labels a failure with the variables that produced it.
    EXPECT_EQ(from_environment(lookup), c.expected) << testing::PrintToString(c.env);
  }
}

}  // namespace
}  // namespace fennowick::templates::proxy
