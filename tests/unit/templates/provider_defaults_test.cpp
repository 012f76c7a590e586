#include "templates/provider_defaults.hpp"

#include <deque>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "core/config/toml_reader.hpp"
#include "support/captured_warnings.hpp"
#include "support/errors.hpp"
#include "support/fresh_process.hpp"
#include "support/https_server.hpp"
#include "support/server_child.hpp"
#include "support/temp_dir.hpp"
#include "templates/cache.hpp"
#include "utils/fs.hpp"
#include "utils/hash.hpp"

namespace fennowick::templates::remote {
namespace {

using core::config::AppConfig;
using core::config::Features;
using core::config::FeatureSettings;
using core::config::StringMap;
using test::ServerChild;

constexpr std::string_view TOML_PATH = "/v1/providers/alpha/provider.toml";
constexpr std::string_view COMMAND_HBS = "/v1/providers/alpha/command.hbs";
constexpr std::string_view SKILL_HBS = "/v1/providers/alpha/skill.hbs";

// A registry publishing the provider alpha, whose provider.toml has defaults for command
// and skill (not for instruction), and a template cache in a temporary directory. Warnings
// are read through the process's log settings, so each check runs in a child of its own,
// forked before the registry starts; the child takes the registry's address (see `bind`).
class ProviderDefaults : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::filesystem::path cache_dir = dir.path() / "templates";
  std::string command_hbs = "command template";
  std::string skill_hbs = "skill template";
  // Started by `start_registry` once every child of the test is forked.
  std::optional<test::HttpsServer> server;
  // Set by `bind` from the registry's address.
  FetchPolicy policy;
  std::string provider_toml;
  Registry registry;

  // The registry at `base_url`: the policy admitting it, alpha's provider.toml naming its
  // templates there, and the registry document with the checksums of two of alpha's files.
  void bind(const std::string& base_url) {
    policy = FetchPolicy{base_url};
    provider_toml =
        "[providers.alpha.commands]\n"
        "template = '" +
        url(COMMAND_HBS) +
        "'\n"
        "target = '.alpha/commands/{{ command.name }}.md'\n"
        "variables = { tone = 'calm', style = 'short' }\n"
        "[providers.alpha.skills]\n"
        "template = '" +
        url(SKILL_HBS) +
        "'\n"
        "target = '.alpha/skills/{{ skill.name }}'\n";
    registry.providers["alpha"] =
        ProviderRegistryEntry{.path = "v1/providers/alpha/provider.toml",
                              .checksums =
                                  std::map<std::string, std::string>{
                                      {"provider.toml", utils::hash::sha256_hex(provider_toml)},
                                      {"command.hbs", utils::hash::sha256_hex(command_hbs)}},
                              .name = std::nullopt,
                              .url = std::nullopt};
  }

  // The address of `path` ("/a/b") on the bound registry.
  std::string url(std::string_view path) const {
    return policy.base_url.substr(0, policy.base_url.size() - 1) + std::string(path);
  }

  // `body` as a child's: it first binds the registry handed to it.
  std::function<void(const std::string&)> at_registry(std::function<void()> body) {
    return [this, body = std::move(body)](const std::string& base_url) {
      bind(base_url);
      body();
    };
  }

  // Starts the registry, serving alpha's provider.toml and templates.
  test::HttpsServer& start_registry() {
    server.emplace();
    bind(server->base_url());
    server->serve(std::string(TOML_PATH), provider_toml);
    server->serve(std::string(COMMAND_HBS), command_hbs);
    server->serve(std::string(SKILL_HBS), skill_hbs);
    return *server;
  }

  static AppConfig config_for(std::set<std::string, std::less<>> features,
                              std::optional<Features> alpha = std::nullopt) {
    AppConfig config;
    config.features = std::move(features);
    config.targets = {"alpha"};
    if (alpha) config.providers = core::config::Providers{{"alpha", *alpha}};
    return config;
  }

  void resolve(AppConfig& config, const Registry* with, Offline offline = Offline::no,
               Refresh refresh = Refresh::no) {
    resolve_provider_defaults(config, with, offline, refresh, cache_dir, policy);
  }

  std::string cached(std::string_view file) const {
    return cache::cache_path(cache_dir, "alpha", file).string();
  }
  std::size_t hits(std::string_view path) const { return server->hits(path); }
};

TEST_F(ProviderDefaults, UserSettingsMergeOverTheDefaultsAndTemplatesArePreWarmed) {
  const auto body = [&] {
    AppConfig config =
        config_for({"command", "skill", "instruction"},
                   Features{.commands = FeatureSettings{.target = "mine/{{ command.name }}.md",
                                                        .variables = StringMap{{"tone", "loud"}}}});
    const auto warnings = test::warnings_of(dir, [&] { resolve(config, &registry); });
    EXPECT_EQ(warnings,
              std::vector<std::string>{
                  "Provider 'alpha' does not support the 'instruction' feature — skipping"});
    const Features& alpha = config.providers->at("alpha");
    EXPECT_EQ(alpha.commands,
              (FeatureSettings{.template_ = cached("command.hbs"),
                               .target = "mine/{{ command.name }}.md",
                               .variables = StringMap{{"style", "short"}, {"tone", "loud"}}}));
    EXPECT_EQ(alpha.skills, (FeatureSettings{.template_ = cached("skill.hbs"),
                                             .target = ".alpha/skills/{{ skill.name }}"}));
    EXPECT_EQ(alpha.instructions, std::nullopt);
    EXPECT_EQ(test::read_file(cached("provider.toml")), provider_toml);
    EXPECT_EQ(test::read_file(cached("command.hbs")), command_hbs);
  };
  ServerChild child(at_registry(body));
  EXPECT_TRUE(child.run(start_registry()));
  EXPECT_EQ(hits(TOML_PATH), 1u);
}

TEST_F(ProviderDefaults, CompleteSettingsAreNotLookedUp) {
  const auto body = [&] {
    // A skill needs no template; a provider the registry does not know stays quiet too.
    AppConfig config =
        config_for({"command", "skill"},
                   Features{.commands = FeatureSettings{.template_ = "t.hbs", .target = "c"},
                            .skills = FeatureSettings{.target = "s"}});
    config.targets.insert("custom");
    (*config.providers)["custom"] = config.providers->at("alpha");
    const AppConfig before = config;
    EXPECT_TRUE(test::warnings_of(dir, [&] { resolve(config, &registry); }).empty());
    EXPECT_EQ(config, before);
  };
  ServerChild child(at_registry(body));
  EXPECT_TRUE(child.run(start_registry()));
  EXPECT_EQ(hits(TOML_PATH), 0u);
}

TEST_F(ProviderDefaults, ACommandWithoutTemplateIsIncompleteAndAnUnknownProviderIsSkipped) {
  const auto body = [&] {
    AppConfig config =
        config_for({"command"}, Features{.commands = FeatureSettings{.target = "c"}});
    config.targets.insert("ghost");
    EXPECT_EQ(test::warnings_of(dir, [&] { resolve(config, &registry); }),
              std::vector<std::string>{"Provider 'ghost' not found in registry — skipping"});
    EXPECT_EQ(config.providers->at("alpha").commands,
              (FeatureSettings{.template_ = cached("command.hbs"),
                               .target = "c",
                               .variables = StringMap{{"style", "short"}, {"tone", "calm"}}}));
    EXPECT_FALSE(config.providers->contains("ghost"));
  };
  ServerChild child(at_registry(body));
  EXPECT_TRUE(child.run(start_registry()));
}

TEST_F(ProviderDefaults, WithoutARegistryTheCachedCopyServes) {
  std::deque<ServerChild> children;
  for (const Offline offline : {Offline::yes, Offline::no}) {
    children.emplace_back(at_registry([&, offline] {
      AppConfig config = config_for({"skill"});
      EXPECT_TRUE(test::warnings_of(dir, [&] { resolve(config, nullptr, offline); }).empty());
      // The pre-warm downloads a template that is not cached yet, also offline.
      EXPECT_EQ(config.providers->at("alpha").skills,
                (FeatureSettings{.template_ = cached("skill.hbs"),
                                 .target = ".alpha/skills/{{ skill.name }}"}));
    }));
  }
  start_registry();
  utils::fs::write_file(cached("provider.toml"), provider_toml);
  for (ServerChild& child : children)
    EXPECT_TRUE(child.run(*server));
  EXPECT_EQ(hits(TOML_PATH), 0u);
}

TEST_F(ProviderDefaults, WithoutARegistryOrACachedCopyTheProviderIsSkipped) {
  const std::vector<std::pair<Offline, std::string>> cases = {
      {Offline::yes,
       "Provider 'alpha': no cached provider.toml found (run without --offline to populate the "
       "cache) — skipping"},
      {Offline::no,
       "Provider 'alpha': registry unavailable and no cached provider.toml — skipping"},
  };
  std::deque<ServerChild> children;
  for (const auto& [offline, warning] : cases) {
    children.emplace_back(at_registry([&] {
      AppConfig config = config_for({"skill", "command"});
      EXPECT_EQ(test::warnings_of(dir, [&] { resolve(config, nullptr, offline); }),
                std::vector<std::string>{warning});
      EXPECT_EQ(config.providers, std::nullopt);
    }));
  }
  start_registry();
  for (ServerChild& child : children)
    EXPECT_TRUE(child.run(*server));
  EXPECT_EQ(hits(TOML_PATH), 0u);
}

TEST_F(ProviderDefaults, ACorruptProviderFileFailsOnlyOffline) {
  utils::fs::write_file(cached("provider.toml"), "[providers.alpha\n");
  std::string parse_error;
  try {
    core::config::parse_global_config("[providers.alpha\n");
  } catch (const std::exception& e) {
    parse_error = e.what();
  }
  ASSERT_FALSE(parse_error.empty());
  const std::string message = "Failed to parse provider.toml for 'alpha': " + parse_error;
  const auto body = [&] {
    AppConfig online =
        config_for({"skill", "command", "mcp"},
                   Features{.mcp = FeatureSettings{.template_ = "m", .target = "m"}});
    EXPECT_EQ(test::warnings_of(dir, [&] { resolve(online, nullptr); }),
              (std::vector<std::string>{message, message}));
    AppConfig offline = config_for({"skill"});
    EXPECT_EQ(test::error_chain_of([&] { resolve(offline, nullptr, Offline::yes); }),
              std::vector<std::string>{message});
  };
  ServerChild child(at_registry(body));
  EXPECT_TRUE(child.run(start_registry()));
}

TEST_F(ProviderDefaults, ADownloadThatFailsSkipsTheProviderEvenWithACachedCopy) {
  const auto body = [&] {
    registry.providers["alpha"].checksums->at("provider.toml") = std::string(64, '0');
    AppConfig config = config_for({"skill"});
    EXPECT_EQ(
        test::warnings_of(dir, [&] { resolve(config, &registry, Offline::no, Refresh::yes); }),
        std::vector<std::string>{
            "Failed to fetch provider.toml for provider 'alpha': Checksum mismatch for "
            "provider.toml (provider 'alpha'): expected " +
            std::string(64, '0') + ", got " + utils::hash::sha256_hex(provider_toml)});
    EXPECT_EQ(config.providers, std::nullopt);
  };
  ServerChild child(at_registry(body));
  start_registry();
  utils::fs::write_file(cached("provider.toml"), provider_toml);
  EXPECT_TRUE(child.run(*server));
  EXPECT_EQ(hits(TOML_PATH), 1u);
}

TEST_F(ProviderDefaults, AFailedPreWarmKeepsTheAddress) {
  const auto body = [&] {
    AppConfig config = config_for({"command"});
    const auto warnings = test::warnings_of(dir, [&] { resolve(config, &registry); });
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with(
        "Failed to pre-warm .hbs cache for provider 'alpha' feature 'command': Failed to fetch "
        "command.hbs for provider 'alpha': "))
        << warnings[0];
    EXPECT_EQ(config.providers->at("alpha").commands->template_, url(COMMAND_HBS));
    EXPECT_FALSE(std::filesystem::exists(cached("command.hbs")));
  };
  ServerChild child(at_registry(body));
  start_registry().serve(std::string(COMMAND_HBS), "gone", 404);
  EXPECT_TRUE(child.run(*server));
}

TEST_F(ProviderDefaults, AProviderFileWithoutTheProviderSupportsNothing) {
  const auto body = [&] {
    registry.providers["alpha"].checksums.reset();
    AppConfig config = config_for({"command", "agent-ignore"});
    EXPECT_EQ(test::warnings_of(dir, [&] { resolve(config, &registry); }),
              (std::vector<std::string>{
                  "Provider 'alpha' does not support the 'command' feature — skipping",
                  "Provider 'alpha' does not support the 'agent-ignore' feature — skipping"}));
    EXPECT_EQ(config.providers, std::nullopt);
  };
  ServerChild child(at_registry(body));
  start_registry().serve(std::string(TOML_PATH), "[providers.other.commands]\ntarget = 'x'\n");
  EXPECT_TRUE(child.run(*server));
}

// A provider's name becomes a folder of the template cache: one that would climb out of it is
// skipped before any file is read, whether or not the registry lists it.
TEST_F(ProviderDefaults, ANameThatIsNoPlainFolderIsSkipped) {
  const auto outside = dir.path() / "escape" / "provider.toml";
  utils::fs::write_file(outside, "[providers.\"../escape\".skills]\ntarget = 'x'\n");
  const auto body = [&] {
    Registry listing;
    listing.providers["../escape"] = ProviderRegistryEntry{.path = "x/provider.toml",
                                                           .checksums = std::nullopt,
                                                           .name = std::nullopt,
                                                           .url = std::nullopt};
    const Registry* const choices[] = {nullptr, &listing};
    for (const Registry* with : choices) {
      AppConfig config = config_for({"skill"});
      config.targets = {"../escape"};
      EXPECT_EQ(test::warnings_of(dir, [&] { resolve(config, with, Offline::yes); }),
                std::vector<std::string>{"Provider '../escape' is not a plain name, so it has no "
                                         "template cache — skipping"});
      EXPECT_EQ(config.providers, std::nullopt);
    }
  };
  FENNOWICK_IN_FRESH_PROCESS(body());
}

// What a deploy resolved, told again from the cache alone: nothing is downloaded or reported.
TEST(CachedProviderSettings, TheUsersSettingsOverTheCachedDefaultsAndTemplate) {
  test::TempDir dir;
  const auto cache_dir = dir.path() / "templates";
  dir.write("templates/alpha/provider.toml",
            "[providers.alpha.commands]\ntemplate = 'https://registry.example/command.hbs'\n"
            "target = '.alpha/{{ command.name }}.md'\n"
            "[providers.alpha.mcp]\ntemplate = 'https://registry.example/mcp.hbs'\n"
            "target = '.alpha/mcp.json'\n");
  const auto command_hbs = dir.write("templates/alpha/command.hbs", "cached");
  AppConfig config;
  config.targets = {"alpha"};
  config.providers = core::config::Providers{
      {"alpha", Features{.commands = FeatureSettings{.target = "mine.md"}}},
      {"own", Features{.mcp = FeatureSettings{.template_ = "/t.hbs", .target = "x.json"}}}};
  using core::features::FeatureKind;
  EXPECT_EQ(cached_provider_settings(config, "alpha", FeatureKind::command, cache_dir),
            (FeatureSettings{.template_ = command_hbs.string(), .target = "mine.md"}));
  // A template the pre-warm could not fetch stays the address.
  EXPECT_EQ(cached_provider_settings(config, "alpha", FeatureKind::mcp, cache_dir),
            (FeatureSettings{.template_ = "https://registry.example/mcp.hbs",
                             .target = ".alpha/mcp.json"}));
  EXPECT_EQ(cached_provider_settings(config, "own", FeatureKind::mcp, {}),
            (FeatureSettings{.template_ = "/t.hbs", .target = "x.json"}));
  EXPECT_EQ(cached_provider_settings(config, "alpha", FeatureKind::command, {}),
            (FeatureSettings{.target = "mine.md"}));
  EXPECT_EQ(cached_provider_settings(config, "none", FeatureKind::mcp, cache_dir), std::nullopt);
  dir.write("templates/alpha/provider.toml", "[");
  EXPECT_EQ(test::error_message_of([&] {
              cached_provider_settings(config, "alpha", FeatureKind::mcp, cache_dir);
            }).rfind("Failed to parse provider.toml for 'alpha': ", 0),
            0u);
}

}  // namespace
}  // namespace fennowick::templates::remote
