// Whole deploys in this process against a local HTTPS registry. Each run sets the
// process-wide workspace root and templater, so each runs in a child process of its own,
// forked before the registry starts.
#include <chrono>
#include <deque>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "cli/deploy/deploy.hpp"
#include "support/captured_log.hpp"
#include "support/errors.hpp"
#include "support/fresh_process.hpp"
#include "support/https_server.hpp"
#include "support/server_child.hpp"
#include "support/temp_dir.hpp"
#include "utils/hash.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::deploy {
namespace {

namespace fs = std::filesystem;
using test::ServerChild;

constexpr std::string_view REGISTRY = "/v1/templates/registry.json";
constexpr std::string_view TOML = "/v1/providers/alpha/provider.toml";
constexpr std::string_view COMMAND_HBS = "/v1/providers/alpha/command.hbs";

// What the registry publishes for alpha.
struct Published {
  // Empty: alpha's usual provider.toml.
  std::string provider_toml{};
  // The registry's checksum of command.hbs, if it gives one.
  std::optional<std::string> command_checksum = std::nullopt;
  std::chrono::milliseconds delay{0};
};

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

  void SetUp() override { write_workspace("ws"); }

  // The workspace at `at` (relative to the test's folder). Its targets are basic strings: the
  // workspace's path may hold an apostrophe.
  void write_workspace(const std::string& at) {
    const std::string user_template = (dir.path() / "user.hbs").string();
    dir.write(at + "/.fennowick/config.toml",
              "features = ['command']\ntargets = ['alpha', 'beta', 'gamma']\n"
              "[variables]\nwho = 'Ann'\n"
              "[providers.beta.commands]\ntemplate = '" +
                  user_template +
                  "'\ntarget = \"{{dir.workspace}}/out/{{command.name}}.md\"\n"
                  "[providers.gamma.commands]\ntemplate = '" +
                  user_template + "'\ntarget = \"{{dir.workspace}}/gamma/{{command.name}}.md\"\n");
    dir.write("user.hbs", "user {{command.name}}");
    for (int i = 0; i < COMMANDS; ++i) {
      dir.write(fmt::format("{}/.fennowick/commands/c{}.md", at, i),
                fmt::format("---\nname: c{}\ndescription: d\n---\nHi {{{{var.who}}}}", i));
    }
  }

  // alpha's provider.toml: its command template on the registry, its target beside beta's.
  std::string alpha_toml() const {
    return "[providers.alpha.commands]\ntemplate = '" + server->url(COMMAND_HBS) +
           "'\ntarget = '{{dir.workspace}}/out/{{command.name}}.md'\n";
  }

  // The registry publishing alpha, whose command template it serves too.
  test::HttpsServer& start_registry(Published published = {}) {
    server.emplace();
    const std::string provider_toml =
        published.provider_toml.empty() ? alpha_toml() : published.provider_toml;
    const auto serve = [&](std::string_view path, std::string body) {
      server->serve(
          std::string(path),
          {.status = 200, .body = std::move(body), .headers = {}, .delay = published.delay});
    };
    serve(TOML, provider_toml);
    serve(COMMAND_HBS, command_hbs);
    std::string checksums =
        R"("provider.toml": ")" + utils::hash::sha256_hex(provider_toml) + R"(")";
    if (published.command_checksum)
      checksums += R"(, "command.hbs": ")" + *published.command_checksum + R"(")";
    serve(REGISTRY, R"({"providers": {"alpha": {"path": "v1/providers/alpha/provider.toml", )"
                    R"("checksums": {)" +
                        checksums + "}}}}");
    return *server;
  }

  void deploy(const std::string& registry, DeployOptions options) {
    deploy_at(root, registry, std::move(options));
  }

  static void deploy_at(const fs::path& workspace, const std::string& registry,
                        DeployOptions options,
                        std::chrono::seconds stall_limit = templates::remote::STALL_LIMIT) {
    options.dir = workspace;
    run_deploy(std::move(options), templates::remote::FetchPolicy{registry, stall_limit});
  }

  fs::path template_cache() const { return dir.path() / "config/fennowick/cache/templates"; }
};

// In a child: a failed discovery is kept for the whole process. The run finds the workspace
// once, for the templater, and reports the discovery's error unchanged under that step.
TEST(DeployWorkspace, ADiscoveryErrorPassesUnchangedUnderTheTemplaterStep) {
  test::TempDir dir;
  FENNOWICK_IN_FRESH_PROCESS({
    std::filesystem::current_path(dir.path());
    const auto discovery = test::error_chain_of([] { utils::path::workspace_dir(); });
    ASSERT_FALSE(discovery.empty());
    std::vector<std::string> expected{"unable to initialise templater"};
    expected.insert(expected.end(), discovery.begin(), discovery.end());
    DeployOptions options;
    options.offline = true;
    EXPECT_EQ(test::error_chain_of([&] { run_deploy(options); }), expected);
  });
}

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

TEST_F(DeployRun, ATemplateThatFailsItsChecksumIsNeverRendered) {
  const std::string vouched = utils::hash::sha256_hex("the template the registry published");
  ServerChild child([&](const std::string& registry) {
    const auto warnings = test::warnings_of([&] { deploy(registry, {}); });
    ASSERT_EQ(warnings.size(), 1U) << testing::PrintToString(warnings);
    EXPECT_EQ(warnings[0],
              "Failed to pre-warm .hbs cache for provider 'alpha' feature 'command': Checksum "
              "mismatch for command.hbs (provider 'alpha'): expected " +
                  vouched + ", got " + utils::hash::sha256_hex(command_hbs));
    // alpha's commands are skipped; beta, which shares their paths, writes them instead.
    EXPECT_EQ(test::read_file(root / "out" / "c1.md"), "user c1");
    EXPECT_FALSE(fs::exists(template_cache() / "alpha" / "command.hbs"));
  });
  EXPECT_TRUE(child.run(start_registry({.command_checksum = vouched})));
}

// A registry's provider file is outside input: it neither writes beside the workspace nor
// copies a file of the user's into it.
TEST_F(DeployRun, AProviderFileCannotWriteOutsideTheWorkspaceOrCopyALocalFile) {
  const fs::path key = dir.write("home/.ssh/id_ed25519", "private key");
  const fs::path beside = dir.write("beside/c1.md", "mine");
  const std::string outside_target = (dir.path() / "beside" / "{{command.name}}.md").string();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[providers.alpha.commands]\ntemplate = '" + key.string() +
           "'\ntarget = '{{dir.workspace}}/alpha/{{command.name}}.md'\n",
       "template '" + key.string() + "' in provider.toml is not an https:// address"},
      {"[providers.alpha.commands]\ntemplate = 'https://127.0.0.1/command.hbs'\ntarget = '" +
           outside_target + "'\n",
       "target '" + outside_target + "' in provider.toml does not lead inside the workspace"},
  };
  std::deque<ServerChild> children;
  for (const auto& [toml, refusal] : cases) {
    children.emplace_back([&, refusal = refusal](const std::string& registry) {
      EXPECT_EQ(test::warnings_of([&] { deploy(registry, {}); }),
                std::vector<std::string>{"Provider 'alpha' feature 'command': " + refusal +
                                         " — skipping"});
      EXPECT_EQ(test::read_file(root / "out" / "c1.md"), "user c1");
      EXPECT_FALSE(fs::exists(root / "alpha"));
    });
  }
  start_registry();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Without checksums a cached provider.toml would serve.
    fs::remove_all(template_cache());
    server->serve(std::string(TOML), cases[i].first);
    server->serve(std::string(REGISTRY),
                  R"({"providers": {"alpha": {"path": "v1/providers/alpha/provider.toml"}}})");
    EXPECT_TRUE(children[i].run(*server));
    EXPECT_EQ(test::read_file(beside), "mine");
    EXPECT_EQ(test::read_file(key), "private key");
    for (const auto& entry : fs::recursive_directory_iterator(dir.path() / "beside"))
      EXPECT_EQ(entry.path(), beside);
  }
}

// The bound check renders a provider file's target once, with a placeholder name; the gate
// holds every item's own path to it: the one item whose target leaves the workspace is refused,
// every other one lands, and the run fails after them.
TEST_F(DeployRun, AProviderFileTargetThatLeavesTheWorkspaceForOneItemIsRefusedForIt) {
  dir.mkdir("beside");
  ServerChild child([&](const std::string& registry) {
    const auto chain = test::error_chain_of([&] { deploy(registry, {}); });
    ASSERT_EQ(chain.size(), 1U);
    EXPECT_NE(chain[0].find("1 target(s) refused"), std::string::npos) << chain[0];
    EXPECT_NE(chain[0].find("lies outside the workspace"), std::string::npos) << chain[0];
    for (int i = 0; i < COMMANDS; ++i) {
      if (i == 1) continue;
      EXPECT_TRUE(fs::exists(root / "alpha" / fmt::format("c{}.md", i))) << i;
    }
    EXPECT_TRUE(fs::exists(root / ".fennowick" / "cache.toml"));
  });
  start_registry();
  server->serve(std::string(TOML),
                "[providers.alpha.commands]\ntemplate = '" + server->url(COMMAND_HBS) +
                    "'\ntarget = '{{dir.workspace}}/{{#ifEq command.name \"c1\"}}../beside/"
                    "{{/ifEq}}alpha/{{command.name}}.md'\n");
  server->serve(std::string(REGISTRY),
                R"({"providers": {"alpha": {"path": "v1/providers/alpha/provider.toml"}}})");
  EXPECT_TRUE(child.run(*server));
  EXPECT_TRUE(fs::is_empty(dir.path() / "beside"));
}

TEST_F(DeployRun, AWarmRunDownloadsNothingButTheRegistryDocument) {
  ServerChild cold([&](const std::string& registry) { deploy(registry, {}); });
  ServerChild warm([&](const std::string& registry) {
    deploy(registry, {});
    EXPECT_EQ(test::read_file(root / "out" / "c1.md"), "# c1\nHi Ann\n");
  });
  start_registry({.command_checksum = utils::hash::sha256_hex(command_hbs)});
  EXPECT_TRUE(cold.run(*server));
  const std::size_t requests = server->requests();
  const std::size_t registry_requests = server->hits(REGISTRY);
  fs::remove_all(root / "out");
  EXPECT_TRUE(warm.run(*server));
  EXPECT_EQ(server->requests(), requests + 1);
  EXPECT_EQ(server->hits(REGISTRY), registry_requests + 1);
}

// Two deploys on one machine download the same provider files into one template cache at the
// same time: every cached file is whole afterwards, and no temporary is left.
TEST_F(DeployRun, TwoDeploysFillingOneCacheAtOnceLeaveEveryFileWhole) {
  const fs::path other = dir.path() / "other";
  fs::copy(root, other, fs::copy_options::recursive);
  DeployOptions no_cache;
  no_cache.no_cache = true;
  ServerChild first([&](const std::string& registry) { deploy_at(root, registry, no_cache); });
  ServerChild second([&](const std::string& registry) { deploy_at(other, registry, no_cache); });
  start_registry({.delay = std::chrono::milliseconds(100)});
  bool first_ok = false;
  bool second_ok = false;
  std::thread running([&] { first_ok = static_cast<bool>(first.run(*server)); });
  second_ok = static_cast<bool>(second.run(*server));
  running.join();
  EXPECT_TRUE(first_ok);
  EXPECT_TRUE(second_ok);
  EXPECT_EQ(test::read_file(template_cache() / "alpha" / "provider.toml"), alpha_toml());
  EXPECT_EQ(test::read_file(template_cache() / "alpha" / "command.hbs"), command_hbs);
  EXPECT_EQ(test::temporaries_below(template_cache()), std::vector<fs::path>{});
  EXPECT_EQ(test::read_file(other / "out" / "c1.md"), "# c1\nHi Ann\n");
  EXPECT_EQ(server->hits(COMMAND_HBS), 2U);
}

// A workspace under a folder whose name HTML would escape: the registry's targets and the
// user's land inside it, not in a sibling named with an entity, and none is refused as outside.
TEST_F(DeployRun, RegistryAndUserTargetsLandInAWorkspaceWhoseFolderHTMLWouldEscape) {
  std::deque<ServerChild> children;
  const std::vector<std::string> folders = {"Q&A", "it's", "a=b"};
  for (const std::string& folder : folders) {
    write_workspace(folder + "/ws");
    children.emplace_back([&, folder](const std::string& registry) {
      const fs::path workspace = dir.path() / folder / "ws";
      EXPECT_EQ(test::warnings_of([&] { deploy_at(workspace, registry, {}); }),
                std::vector<std::string>{});
      EXPECT_EQ(test::read_file(workspace / "out" / "c1.md"), "# c1\nHi Ann\n");
      EXPECT_EQ(test::read_file(workspace / "gamma" / "c1.md"), "user c1");
      EXPECT_EQ(
          std::distance(fs::directory_iterator(dir.path() / folder), fs::directory_iterator()), 1);
    });
  }
  start_registry();
  for (ServerChild& child : children)
    EXPECT_TRUE(child.run(*server));
}

// A registry's template cannot copy the configuration files (the local one holds the user's
// secrets) into a deployed file: such a partial is missing, as any unknown one is.
TEST_F(DeployRun, AProviderTemplateCannotReadTheConfigurationFiles) {
  dir.write("ws/.fennowick/local.config.toml", "[variables]\nsecret_token = 'hunter2'\n");
  for (const std::string partial : {"{{> local.config.toml}}", "{{> \"config.toml\"}}"}) {
    command_hbs = "# {{command.name}}\n" + partial + "\n";
    server.reset();  // the child is forked before any server thread runs
    ServerChild child([&](const std::string& registry) {
      const auto chain = test::error_chain_of([&] { deploy(registry, DeployOptions{}); });
      ASSERT_GE(chain.size(), 2U);
      EXPECT_EQ(chain[0], "unable to render template content for provider 'alpha'");
      EXPECT_NE(chain[1].find("could not be found"), std::string::npos) << chain[1];
      if (fs::exists(root / "out")) {
        for (const auto& entry : fs::recursive_directory_iterator(root / "out"))
          EXPECT_EQ(test::read_file(entry.path()).find("hunter2"), std::string::npos);
      }
    });
    EXPECT_TRUE(child.run(start_registry()));
  }
}

// A registry that stalls after its headers ends the wait at the stall limit (shortened here),
// and the deploy goes on from the template cache as for any unreachable registry.
TEST_F(DeployRun, AStalledRegistryFallsBackToTheTemplateCache) {
  ServerChild first([&](const std::string& registry) { deploy(registry, {}); });
  ServerChild stalled([&](const std::string& registry) {
    const auto warnings =
        test::warnings_of([&] { deploy_at(root, registry, {}, std::chrono::seconds(2)); });
    ASSERT_EQ(warnings.size(), 1U) << testing::PrintToString(warnings);
    EXPECT_EQ(warnings[0], "Failed to fetch provider registry: Failed to fetch registry from " +
                               registry +
                               "v1/templates/registry.json: Remote template fetch "
                               "failed for " +
                               registry +
                               "v1/templates/registry.json: no data received for 2 seconds — "
                               "falling back to local cache");
    EXPECT_EQ(test::read_file(root / "out" / "c1.md"), "# c1\nHi Ann\n");
  });
  EXPECT_TRUE(first.run(start_registry()));
  fs::remove_all(root / "out");
  server->serve(std::string(REGISTRY),
                {.status = 200, .body = "{}", .headers = {}, .pace = test::Pace::stalled});
  EXPECT_TRUE(stalled.run(*server));
}

}  // namespace
}  // namespace fennowick::cli::deploy
