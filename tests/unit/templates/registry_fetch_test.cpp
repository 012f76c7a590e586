// The registry document fetched from a local registry.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "local_registry.hpp"
#include "templates/registry.hpp"

namespace fennowick::templates::registry {
namespace {

using remote::Chain;
using remote::error_chain_of;
using remote::LocalRegistry;

// Only path and name are given, so checksums and url come back as nullopt; local.policy admits the
// local server's URL.
TEST(RegistryFetch, FetchesAndReadsTheDocument) {
  LocalRegistry local;
  local.server.serve("/v1/templates/registry.json",
                     R"({"providers": {"acme": {"path": "acme/provider.toml", "name": "Acme"}}})");
  const Registry registry =
      fetch_registry(local.server.url("/v1/templates/registry.json"), local.policy);
  EXPECT_EQ(registry.providers.at("acme"),
            (ProviderRegistryEntry{"acme/provider.toml", std::nullopt, "Acme", std::nullopt}));
}

// Each failure is one message: the registry prefix names the URL and carries the parse or fetch
// error inside it rather than chaining a second entry.
TEST(RegistryFetch, FailuresAreSingleMessages) {
  LocalRegistry local;
  local.server.serve("/empty.json", "{}");
  local.server.serve("/gone.json", "", 404);
  const std::string empty = local.server.url("/empty.json");
  const std::string gone = local.server.url("/gone.json");
  // An empty object parses as JSON but lacks providers; column 2 is its closing brace.
  EXPECT_EQ(error_chain_of([&] { fetch_registry(empty, local.policy); }),
            Chain{"Failed to parse registry JSON from " + empty +
                  ": missing field `providers` at line 1 column 2"});
  EXPECT_EQ(error_chain_of([&] { fetch_registry(gone, local.policy); }),
            Chain{"Failed to fetch registry from " + gone + ": Remote template fetch failed for " +
                  gone + ": The requested URL returned error: 404"});
  // With no policy argument the shipped policy applies and refuses the plain-HTTP address before
  // any request.
  EXPECT_EQ(error_chain_of([&] { fetch_registry("http://example.test/r.json"); }),
            Chain{"Failed to fetch registry from http://example.test/r.json: Remote template "
                  "fetch failed: non-HTTPS URL not allowed: http://example.test/r.json"});
}

}  // namespace
}  // namespace fennowick::templates::registry
