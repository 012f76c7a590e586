// Whole deploys in this process against a local HTTPS registry. Each run sets the
// process-wide workspace root and templater, so each runs in a child process of its own,
// forked before the registry starts.
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "cli/deploy/deploy.hpp"
#include "support/errors.hpp"
#include "support/https_server.hpp"
#include "support/server_child.hpp"
#include "support/temp_dir.hpp"
#include "utils/hash.hpp"

namespace fennowick::cli::deploy {
namespace {

namespace fs = std::filesystem;
using test::ServerChild;

constexpr std::string_view REGISTRY = "/v1/templates/registry.json";
constexpr std::string_view TOML = "/v1/providers/alpha/provider.toml";
constexpr std::string_view COMMAND_HBS = "/v1/providers/alpha/command.hbs";

// A workspace targeting three providers with many commands: alpha's settings come from the
// registry, beta's and gamma's from the user; beta renders alpha's paths and loses them.
class DeployRun : public testing::Test {
 protected:
  test::TempDir dir;
  test::ClientEnvScope config_home{
      test::EnvChanges{{"XDG_CONFIG_HOME", (dir.path() / "config").string()}}};
  fs::path root = dir.path() / "ws";
  std::string command_hbs = "# {{command.name}}\n{{{command.content}}}\n";
  // Started by `start_registry` once every child of the test is forked.
  std::optional<test::HttpsServer> server;

  static constexpr int COMMANDS = 40;

  void SetUp() override {
    const std::string user_template = (dir.path() / "user.hbs").string();
    dir.write("ws/.fennowick/config.toml",
              "features = ['command']\ntargets = ['alpha', 'beta', 'gamma']\n"
              "[variables]\nwho = 'Ann'\n"
              "[providers.beta.commands]\ntemplate = '" +
                  user_template +
                  "'\ntarget = '{{dir.workspace}}/out/{{command.name}}.md'\n"
                  "[providers.gamma.commands]\ntemplate = '" +
                  user_template + "'\ntarget = '{{dir.workspace}}/gamma/{{command.name}}.md'\n");
    dir.write("user.hbs", "user {{command.name}}");
    for (int i = 0; i < COMMANDS; ++i) {
      dir.write(fmt::format("ws/.fennowick/commands/c{}.md", i),
                fmt::format("---\nname: c{}\ndescription: d\n---\nHi {{{{var.who}}}}", i));
    }
  }

  // The registry publishing alpha, whose command template it serves too.
  test::HttpsServer& start_registry() {
    server.emplace();
    const std::string provider_toml = "[providers.alpha.commands]\ntemplate = '" +
                                      server->url(COMMAND_HBS) +
                                      "'\ntarget = '{{dir.workspace}}/out/{{command.name}}.md'\n";
    server->serve(std::string(TOML), provider_toml);
    server->serve(std::string(COMMAND_HBS), command_hbs);
    server->serve(std::string(REGISTRY),
                  R"({"providers": {"alpha": {"path": "v1/providers/alpha/provider.toml", )"
                  R"("checksums": {"provider.toml": ")" +
                      utils::hash::sha256_hex(provider_toml) + R"("}}}})");
    return *server;
  }

  void deploy(const std::string& registry, DeployOptions options) {
    options.dir = root;
    run_deploy(std::move(options), templates::remote::FetchPolicy{registry});
  }
};

TEST_F(DeployRun, RegistryDefaultsRenderEveryCommandForEveryProvider) {
  ServerChild child([&](const std::string& registry) {
    deploy(registry, {});
    for (int i = 0; i < COMMANDS; ++i) {
      const std::string name = fmt::format("c{}", i);
      EXPECT_EQ(test::read_file(root / "out" / fmt::format("{}.md", name)),
                fmt::format("# {}\nHi Ann\n", name));
      EXPECT_EQ(test::read_file(root / "gamma" / fmt::format("{}.md", name)),
                fmt::format("user {}", name));
    }
    const std::string cache = test::read_file(root / ".fennowick" / "cache.toml");
    EXPECT_NE(cache.find("[providers.alpha.command.c39]"), std::string::npos);
    EXPECT_NE(cache.find("[providers.gamma.command.c1]"), std::string::npos);
    EXPECT_EQ(cache.find("[providers.beta."), std::string::npos);
    EXPECT_TRUE(fs::exists(dir.path() / "config/fennowick/cache/templates/alpha/provider.toml"));
  });
  EXPECT_TRUE(child.run(start_registry()));
  EXPECT_EQ(server->hits(COMMAND_HBS), 1U);
}

TEST_F(DeployRun, UnreachableRegistryFallsBackToTheTemplateCacheAndOfflineNeverAsks) {
  ServerChild first([&](const std::string& registry) { deploy(registry, {}); });
  ServerChild fallback([&](const std::string& registry) {
    deploy(registry, {});
    EXPECT_EQ(test::read_file(root / "out" / "c1.md"), "# c1\nHi Ann\n");
  });
  ServerChild offline([&](const std::string& registry) {
    DeployOptions options;
    options.offline = true;
    deploy(registry, options);
    EXPECT_EQ(test::read_file(root / "out" / "c2.md"), "# c2\nHi Ann\n");
  });
  EXPECT_TRUE(first.run(start_registry()));
  const std::size_t registry_hits = server->hits(REGISTRY);
  fs::remove_all(root / "out");
  server->serve(std::string(REGISTRY), "down", 503);
  EXPECT_TRUE(fallback.run(*server));
  EXPECT_EQ(server->hits(REGISTRY), registry_hits + 1);
  fs::remove_all(root / "out");
  EXPECT_TRUE(offline.run(*server));
  EXPECT_EQ(server->hits(REGISTRY), registry_hits + 1);
}

TEST_F(DeployRun, DryRunLeavesFilesAndCacheAlone) {
  ServerChild child([&](const std::string& registry) {
    DeployOptions dry;
    dry.dry_run = true;
    deploy(registry, dry);
    EXPECT_FALSE(fs::exists(root / "out"));
    EXPECT_FALSE(fs::exists(root / ".fennowick" / "cache.toml"));
  });
  EXPECT_TRUE(child.run(start_registry()));
}

TEST_F(DeployRun, FailingUnitStopsTheJobWithItsError) {
  dir.write("ws/.fennowick/commands/c7.md", "---\nname: c7\ndescription: d\n---\n{{#each}}broken");
  ServerChild child([&](const std::string& registry) {
    const auto chain = test::error_chain_of([&] { deploy(registry, {}); });
    ASSERT_GE(chain.size(), 2U);
    EXPECT_EQ(chain[0], "unable to render feature variables");
    EXPECT_EQ(chain[1], "unable to render feature content");
    EXPECT_FALSE(fs::exists(root / ".fennowick" / "cache.toml"));
  });
  EXPECT_TRUE(child.run(start_registry()));
}

}  // namespace
}  // namespace fennowick::cli::deploy
