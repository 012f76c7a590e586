/*
 * Tests `resolve_provider_defaults` and `cached_provider_settings`. The first fills each target
 * provider's feature settings from the provider.toml that a registry lists. The second rebuilds
 * the same settings from the template cache alone. The ProviderDefaults fixture starts a local
 * HTTPS server that the process trusts, binds a registry document with checksums to its address,
 * and resolves against a cache in a temporary directory. Tests then check the warnings, the merged
 * AppConfig, the cached files and the server's hit counts. Covered are user settings merged over
 * defaults, cache fallback, offline mode, checksum failures, refused defaults, concurrent
 * downloads and progress.
 */
#include "templates/provider_defaults.hpp"

#include <array>
#include <chrono>
#include <optional>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <handlebars/engine.hpp>
#include <nlohmann/json.hpp>

#include "core/config/toml_reader.hpp"
#include "support/captured_log.hpp"
#include "support/errors.hpp"
#include "support/https_server.hpp"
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
using template_store::Vouch;
using template_store::Vouches;

// Paths the registry serves for alpha; url() turns each into a full address on the bound server,
// and hits() counts requests for it.
constexpr std::string_view TOML_PATH = "/v1/providers/alpha/provider.toml";
constexpr std::string_view COMMAND_HBS = "/v1/providers/alpha/command.hbs";
constexpr std::string_view SKILL_HBS = "/v1/providers/alpha/skill.hbs";

// A registry publishing the provider alpha, whose provider.toml has defaults for command
// and skill (not for instruction), and a template cache in a temporary directory.
class ProviderDefaults : public ::testing::Test {
 protected:
  test::TempDir dir;
  // Members are initialised in declaration order, so dir is already created when this and the
  // workspace path are built from it.
  std::filesystem::path cache_dir = dir.path() / "templates";
  // Relative targets are taken from here.
  std::filesystem::path workspace = dir.path() / "ws";
  // The base context places the workspace at ws and its config directory inside it; the engine
  // gets no extra helpers.
  variables::Templater templater{
      variables::base_context(workspace, workspace / ".fennowick", Json::object()), hbs::Engine()};
  // The bodies served for alpha's two templates; bind lists a checksum only for command_hbs, so
  // skill.hbs has no listed checksum.
  std::string command_hbs = "command template";
  std::string skill_hbs = "skill template";
  // Started by `start_registry` (or `start_server`), trusted while it runs.
  std::optional<test::HttpsServer> server;
  std::optional<test::ClientEnvScope> client_env;
  // Set by `bind` from the registry's address.
  FetchPolicy policy;
  std::string provider_toml;
  Registry registry;

  // The registry at `base_url`: the policy admitting it, alpha's provider.toml naming its
  // templates there, and the registry document with the checksums of two of alpha's files.
  void bind(const std::string& base_url) {
    // The policy is set first because url(), called below to build the template addresses, reads
    // its base_url.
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
    // Only provider.toml and command.hbs are given checksums, both hashed from the exact text the
    // server will send.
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
    // Assumes base_url ends in '/', which is dropped so that a path starting with '/' joins it
    // with a single slash.
    return policy.base_url.substr(0, policy.base_url.size() - 1) + std::string(path);
  }

  // Starts an empty server this process trusts.
  test::HttpsServer& start_server() {
    // emplace replaces any server already running, and the client environment is re-made after it
    // so it trusts this server.
    server.emplace();
    client_env.emplace(server->client_env());
    return *server;
  }

  // Starts the registry, serving alpha's provider.toml and templates.
  test::HttpsServer& start_registry() {
    start_server();
    bind(server->base_url());
    // bind must come before serving, because the provider.toml text served here is built in bind
    // from the server's address.
    server->serve(std::string(TOML_PATH), provider_toml);
    server->serve(std::string(COMMAND_HBS), command_hbs);
    server->serve(std::string(SKILL_HBS), skill_hbs);
    return *server;
  }

  // Without alpha's user settings, config.providers stays unset, so tests can tell that resolution
  // stored nothing for any provider.
  static AppConfig config_for(std::set<std::string, std::less<>> features,
                              std::optional<Features> alpha = std::nullopt) {
    AppConfig config;
    config.features = std::move(features);
    config.targets = {"alpha"};
    if (alpha) config.providers = core::config::Providers{{"alpha", *alpha}};
    return config;
  }

  // `with` may be null to resolve as if no registry document were at hand; a downloads value of 1
  // gives the one-after-another run used as a reference below.
  Vouches resolve(AppConfig& config, const Registry* with, Offline offline = Offline::no,
                  Refresh refresh = Refresh::no, std::size_t downloads = MAX_DOWNLOADS) {
    const TargetScope scope{templater, std::nullopt, workspace, workspace};
    return resolve_provider_defaults(config, {.registry = with,
                                              .offline = offline,
                                              .refresh = refresh,
                                              .cache_dir = cache_dir,
                                              .policy = policy,
                                              .scope = scope,
                                              .downloads = downloads});
  }

  // A cache path as a string, so it compares directly with template_ settings.
  std::string cached(std::string_view file) const { return cached("alpha", file); }
  std::string cached(std::string_view provider, std::string_view file) const {
    return cache::cache_path(cache_dir, provider, file).string();
  }
  // Requests the server received for a path; a server must have been started.
  std::size_t hits(std::string_view path) const { return server->hits(path); }
};

TEST_F(ProviderDefaults, UserSettingsMergeOverTheDefaultsAndTemplatesArePreWarmed) {
  start_registry();
  // The user sets a command target and a tone but no template, so alpha's defaults are still
  // needed.
  AppConfig config =
      config_for({"command", "skill", "instruction"},
                 Features{.commands = FeatureSettings{.target = "mine/{{ command.name }}.md",
                                                      .variables = StringMap{{"tone", "loud"}}}});
  // alpha's provider.toml has no instruction section, so instruction is the one feature warned
  // about.
  const auto warnings = test::warnings_of([&] { resolve(config, &registry); });
  EXPECT_EQ(warnings,
            std::vector<std::string>{
                "Provider 'alpha' does not support the 'instruction' feature — skipping"});
  const Features& alpha = config.providers->at("alpha");
  // Variables merge key by key: the user's tone replaces calm and style comes from the defaults.
  // template_ is the cache path because the pre-warm downloaded the file.
  EXPECT_EQ(alpha.commands,
            (FeatureSettings{.template_ = cached("command.hbs"),
                             .target = "mine/{{ command.name }}.md",
                             .variables = StringMap{{"style", "short"}, {"tone", "loud"}}}));
  // The provider file's target is marked as one, which must stay in the workspace.
  EXPECT_EQ(alpha.skills, (FeatureSettings{.template_ = cached("skill.hbs"),
                                           .target = ".alpha/skills/{{ skill.name }}",
                                           .target_from_provider = true}));
  EXPECT_EQ(alpha.instructions, std::nullopt);
  EXPECT_EQ(test::read_file(cached("provider.toml")), provider_toml);
  EXPECT_EQ(test::read_file(cached("command.hbs")), command_hbs);
  // One request for provider.toml serves both features.
  EXPECT_EQ(hits(TOML_PATH), 1u);
}

TEST_F(ProviderDefaults, CompleteSettingsAreNotLookedUp) {
  start_registry();
  // A skill needs no template; a provider the registry does not know stays quiet too.
  AppConfig config =
      config_for({"command", "skill"},
                 Features{.commands = FeatureSettings{.template_ = "t.hbs", .target = "c"},
                          .skills = FeatureSettings{.target = "s"}});
  // custom is not in the registry, but its copied settings are complete, so it is never looked up
  // and raises no 'not found' warning.
  config.targets.insert("custom");
  (*config.providers)["custom"] = config.providers->at("alpha");
  const AppConfig before = config;
  EXPECT_TRUE(test::warnings_of([&] { resolve(config, &registry); }).empty());
  // Nothing in the config changes and the server never sees a request for provider.toml.
  EXPECT_EQ(config, before);
  EXPECT_EQ(hits(TOML_PATH), 0u);
}

TEST_F(ProviderDefaults, ACommandWithoutTemplateIsIncompleteAndAnUnknownProviderIsSkipped) {
  start_registry();
  // A target without a template is incomplete, so the defaults fill in the template and variables
  // while the user's target stays.
  AppConfig config = config_for({"command"}, Features{.commands = FeatureSettings{.target = "c"}});
  // ghost has no settings and no registry entry, so it is warned about and left out of the stored
  // providers.
  config.targets.insert("ghost");
  EXPECT_EQ(test::warnings_of([&] { resolve(config, &registry); }),
            std::vector<std::string>{"Provider 'ghost' not found in registry — skipping"});
  EXPECT_EQ(config.providers->at("alpha").commands,
            (FeatureSettings{.template_ = cached("command.hbs"),
                             .target = "c",
                             .variables = StringMap{{"style", "short"}, {"tone", "calm"}}}));
  EXPECT_FALSE(config.providers->contains("ghost"));
}

TEST_F(ProviderDefaults, WithoutARegistryTheCachedCopyServes) {
  start_registry();
  // With provider.toml already cached and no registry given, the cached copy is read in both
  // modes, and the server's count for it stays zero.
  utils::fs::write_file(cached("provider.toml"), provider_toml);
  for (const Offline offline : {Offline::yes, Offline::no}) {
    AppConfig config = config_for({"skill"});
    EXPECT_TRUE(test::warnings_of([&] { resolve(config, nullptr, offline); }).empty());
    // The pre-warm downloads a template that is not cached yet, also offline.
    EXPECT_EQ(config.providers->at("alpha").skills,
              (FeatureSettings{.template_ = cached("skill.hbs"),
                               .target = ".alpha/skills/{{ skill.name }}",
                               .target_from_provider = true}));
  }
  EXPECT_EQ(hits(TOML_PATH), 0u);
}

TEST_F(ProviderDefaults, WithoutARegistryOrACachedCopyTheProviderIsSkipped) {
  // Offline, the warning points to running without --offline; online, it says the registry is
  // unavailable. Either way, no provider is stored.
  const std::vector<std::pair<Offline, std::string>> cases = {
      {Offline::yes,
       "Provider 'alpha': no cached provider.toml found (run without --offline to populate the "
       "cache) — skipping"},
      {Offline::no,
       "Provider 'alpha': registry unavailable and no cached provider.toml — skipping"},
  };
  start_registry();
  for (const auto& [offline, warning] : cases) {
    AppConfig config = config_for({"skill", "command"});
    EXPECT_EQ(test::warnings_of([&] { resolve(config, nullptr, offline); }),
              std::vector<std::string>{warning});
    EXPECT_EQ(config.providers, std::nullopt);
  }
  EXPECT_EQ(hits(TOML_PATH), 0u);
}

TEST_F(ProviderDefaults, ACorruptProviderFileFailsOnlyOffline) {
  // The cached file has an unclosed table header; the expected message embeds the parser's own
  // error, taken by parsing the same text.
  utils::fs::write_file(cached("provider.toml"), "[providers.alpha\n");
  std::string parse_error;
  try {
    core::config::parse_global_config("[providers.alpha\n");
  } catch (const std::exception& e) {
    parse_error = e.what();
  }
  ASSERT_FALSE(parse_error.empty());
  const std::string message = "Failed to parse provider.toml for 'alpha': " + parse_error;
  start_registry();
  AppConfig online = config_for({"skill", "command", "mcp"},
                                Features{.mcp = FeatureSettings{.template_ = "m", .target = "m"}});
  // Online, the parse failure is a warning given once for each feature that needs defaults: skill
  // and command, not mcp, whose settings are complete.
  EXPECT_EQ(test::warnings_of([&] { resolve(online, nullptr); }),
            (std::vector<std::string>{message, message}));
  AppConfig offline = config_for({"skill"});
  // Offline, the same failure ends resolution as an error carrying the same message.
  EXPECT_EQ(test::error_chain_of([&] { resolve(offline, nullptr, Offline::yes); }),
            std::vector<std::string>{message});
}

TEST_F(ProviderDefaults, ADownloadThatFailsSkipsTheProviderEvenWithACachedCopy) {
  start_registry();
  utils::fs::write_file(cached("provider.toml"), provider_toml);
  // The listed checksum no longer matches the served file. With Refresh::yes it is downloaded
  // anyway, the mismatch becomes a warning, and the cached copy is not used in its place.
  registry.providers["alpha"].checksums->at("provider.toml") = std::string(64, '0');
  AppConfig config = config_for({"skill"});
  EXPECT_EQ(test::warnings_of([&] { resolve(config, &registry, Offline::no, Refresh::yes); }),
            std::vector<std::string>{
                "Failed to fetch provider.toml for provider 'alpha': Checksum mismatch for "
                "provider.toml (provider 'alpha'): expected " +
                std::string(64, '0') + ", got " + utils::hash::sha256_hex(provider_toml)});
  EXPECT_EQ(config.providers, std::nullopt);
  EXPECT_EQ(hits(TOML_PATH), 1u);
}

TEST_F(ProviderDefaults, AFailedPreWarmKeepsTheAddress) {
  // The same path is served again, now with a 404, replacing the template start_registry set up.
  start_registry().serve(std::string(COMMAND_HBS), "gone", 404);
  AppConfig config = config_for({"command"});
  const auto warnings = test::warnings_of([&] { resolve(config, &registry); });
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with(
      "Failed to pre-warm .hbs cache for provider 'alpha' feature 'command': Failed to fetch "
      "command.hbs for provider 'alpha': "))
      << warnings[0];
  // The setting keeps the remote address instead of a cache path, and no cache file is left
  // behind.
  EXPECT_EQ(config.providers->at("alpha").commands->template_, url(COMMAND_HBS));
  EXPECT_FALSE(std::filesystem::exists(cached("command.hbs")));
}

TEST_F(ProviderDefaults, AProviderFileWithoutTheProviderSupportsNothing) {
  // The served file only defines another provider; with alpha's checksums cleared nothing rejects
  // it, so alpha supports no feature.
  start_registry().serve(std::string(TOML_PATH), "[providers.other.commands]\ntarget = 'x'\n");
  registry.providers["alpha"].checksums.reset();
  AppConfig config = config_for({"command", "agent-ignore"});
  EXPECT_EQ(test::warnings_of([&] { resolve(config, &registry); }),
            (std::vector<std::string>{
                "Provider 'alpha' does not support the 'command' feature — skipping",
                "Provider 'alpha' does not support the 'agent-ignore' feature — skipping"}));
  EXPECT_EQ(config.providers, std::nullopt);
}

// A provider's name becomes a folder of the template cache: one that would climb out of it is
// skipped before any file is read, whether or not the registry lists it.
TEST_F(ProviderDefaults, ANameThatIsNoPlainFolderIsSkipped) {
  // Placed where cache_dir/../escape/provider.toml would lead, so a read that followed the name
  // would find this file.
  const auto outside = dir.path() / "escape" / "provider.toml";
  utils::fs::write_file(outside, "[providers.\"../escape\".skills]\ntarget = 'x'\n");
  Registry listing;
  listing.providers["../escape"] = ProviderRegistryEntry{.path = "x/provider.toml",
                                                         .checksums = std::nullopt,
                                                         .name = std::nullopt,
                                                         .url = std::nullopt};
  // Both with no registry document and with one that lists the name, the same warning is expected
  // and nothing is stored.
  const Registry* const choices[] = {nullptr, &listing};
  for (const Registry* with : choices) {
    AppConfig config = config_for({"skill"});
    config.targets = {"../escape"};
    EXPECT_EQ(test::warnings_of([&] { resolve(config, with, Offline::yes); }),
              std::vector<std::string>{"Provider '../escape' is not a plain name, so it has no "
                                       "template cache — skipping"});
    EXPECT_EQ(config.providers, std::nullopt);
  }
}

// How one provider of a larger registry is spoilt.
enum class Spoil {
  none,
  toml_missing,
  toml_tampered,
  toml_broken,
  template_missing,
  template_tampered,
  // The provider's provider.toml has no mcp section.
  kind_missing,
  // The files are still served, but the provider has no entry in the registry document.
  unlisted
};

// A registry of many providers, some of whose files fail, each answer delayed as a slow
// network would; the first provider's files come last.
struct ManyProviders {
  // Each kind of spoilt provider appears once among providers that resolve cleanly, so one failure
  // must not affect its neighbours.
  std::vector<std::pair<std::string, Spoil>> providers = {
      {"p00", Spoil::none},          {"p01", Spoil::toml_missing},
      {"p02", Spoil::toml_tampered}, {"p03", Spoil::toml_broken},
      {"p04", Spoil::none},          {"p05", Spoil::template_missing},
      {"p06", Spoil::none},          {"p07", Spoil::template_tampered},
      {"p08", Spoil::kind_missing},  {"p09", Spoil::unlisted},
      {"p10", Spoil::none},          {"p11", Spoil::none},
  };
  // Each pair is the provider.toml section key and the feature name, which also names the template
  // file.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> KINDS = {
      {{"commands", "command"}, {"mcp", "mcp"}, {"skills", "skill"}}};

  static std::string file_path(const std::string& provider, std::string_view file) {
    return fmt::format("/v1/providers/{}/{}", provider, file);
  }

  static std::string provider_toml(const std::string& base, const std::string& provider,
                                   Spoil spoil) {
    // The broken file is only an unclosed header, so it fails to parse for each of the three
    // features that need it.
    if (spoil == Spoil::toml_broken) return "[providers." + provider + "\n";
    std::string text;
    for (const auto& [key, kind] : KINDS) {
      if (spoil == Spoil::kind_missing && kind == "mcp") continue;
      // Doubled braces are fmt's escape, so each target reads {{dir.workspace}}/.<provider>/<kind>
      // in the written file.
      text += fmt::format(
          "[providers.{}.{}]\ntemplate = '{}{}'\ntarget = '{{{{dir.workspace}}}}/.{}/{}'\n",
          provider, key, base.substr(0, base.size() - 1),
          file_path(provider, fmt::format("{}.hbs", kind)), provider, kind);
    }
    return text;
  }

  static std::string template_text(const std::string& provider, std::string_view kind) {
    return fmt::format("{} {} template", provider, kind);
  }

  // Every file the registry at `base` serves, by path.
  std::map<std::string, test::HttpResponse> files(const std::string& base) const {
    std::map<std::string, test::HttpResponse> served;
    for (const auto& [provider, spoil] : providers) {
      // p00's answers take 100 ms against 20 ms for the others, so in the concurrent run its
      // results arrive last, yet the warnings must still come in provider order.
      const auto delay = std::chrono::milliseconds(provider == "p00" ? 100 : 20);
      // The tampered provider.toml gets an extra line that its listed checksum does not cover.
      served[file_path(provider, "provider.toml")] = {
          .status = spoil == Spoil::toml_missing ? 404 : 200,
          .body = provider_toml(base, provider, spoil) +
                  (spoil == Spoil::toml_tampered ? "# changed\n" : ""),
          .headers = {},
          .delay = delay};
      for (const auto& [key, kind] : KINDS) {
        const bool missing = spoil == Spoil::template_missing && kind == "command";
        const bool tampered = spoil == Spoil::template_tampered && kind == "mcp";
        // The tampered mcp.hbs gains extra text, so it no longer matches the checksum of its plain
        // text.
        served[file_path(provider, fmt::format("{}.hbs", kind))] = {
            .status = missing ? 404 : 200,
            .body = template_text(provider, kind) + (tampered ? " {{env.home}}" : ""),
            .headers = {},
            .delay = delay};
      }
    }
    return served;
  }

  // The registry document of `base`, with every file's checksum.
  Registry registry(const std::string& base) const {
    Registry listing;
    for (const auto& [provider, spoil] : providers) {
      // Unlisted providers get no entry at all, though the server still has their files.
      if (spoil == Spoil::unlisted) continue;
      std::map<std::string, std::string> checksums{
          {"provider.toml", utils::hash::sha256_hex(provider_toml(base, provider, spoil))}};
      for (const auto& [key, kind] : KINDS) {
        checksums[fmt::format("{}.hbs", kind)] =
            utils::hash::sha256_hex(template_text(provider, kind));
      }
      listing.providers[provider] =
          ProviderRegistryEntry{.path = file_path(provider, "provider.toml"),
                                .checksums = checksums,
                                .name = std::nullopt,
                                .url = std::nullopt};
    }
    return listing;
  }

  AppConfig config() const {
    AppConfig config;
    config.features = {"command", "mcp", "skill"};
    for (const auto& [provider, spoil] : providers)
      config.targets.insert(provider);
    return config;
  }
};

TEST_F(ProviderDefaults, ManyProvidersAtOnceReportAndStoreWhatOneAfterAnotherWould) {
  const ManyProviders many;
  // The checks need the base address to rebuild the expected URLs, so it is passed in.
  const auto body = [&](const std::string& base) {
    policy = FetchPolicy{base};
    const Registry listing = many.registry(base);
    AppConfig one_by_one = many.config();
    AppConfig at_once = many.config();
    Vouches vouches;
    // A downloads value of 1 gives the one-after-another run; the concurrent run must match it in
    // warnings and in the resulting config.
    const auto sequential =
        test::warnings_of([&] { resolve(one_by_one, &listing, Offline::no, Refresh::yes, 1); });
    const auto concurrent =
        test::warnings_of([&] { vouches = resolve(at_once, &listing, Offline::no, Refresh::yes); });
    EXPECT_EQ(concurrent, sequential);
    EXPECT_EQ(at_once, one_by_one);
    // Prefixes in provider order: p01's 404 is wrapped twice, and p03 fails once per feature. p05
    // and p07 each lose only one template, p08 lacks mcp, and p09 is unlisted.
    const std::vector<std::string> expected = {
        "Failed to fetch provider.toml for provider 'p01': Failed to fetch provider.toml for "
        "provider 'p01': Remote template fetch failed for ",
        "Failed to fetch provider.toml for provider 'p02': Checksum mismatch for provider.toml "
        "(provider 'p02'): expected ",
        "Failed to parse provider.toml for 'p03': ",
        "Failed to parse provider.toml for 'p03': ",
        "Failed to parse provider.toml for 'p03': ",
        "Failed to pre-warm .hbs cache for provider 'p05' feature 'command': Failed to fetch "
        "command.hbs for provider 'p05': ",
        "Failed to pre-warm .hbs cache for provider 'p07' feature 'mcp': Checksum mismatch for "
        "mcp.hbs (provider 'p07'): expected " +
            utils::hash::sha256_hex(ManyProviders::template_text("p07", "mcp")) + ", got ",
        "Provider 'p08' does not support the 'mcp' feature — skipping",
        "Provider 'p09' not found in registry — skipping",
    };
    ASSERT_EQ(concurrent.size(), expected.size()) << testing::PrintToString(concurrent);
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_TRUE(concurrent[i].starts_with(expected[i])) << concurrent[i];
    const auto& providers = *at_once.providers;
    EXPECT_EQ(providers.at("p00").mcp->template_, cached("p00", "mcp.hbs"));
    EXPECT_EQ(providers.at("p00").mcp->target, "{{dir.workspace}}/.p00/mcp");
    // A failed download leaves the address for the job, which checks it as well.
    const std::string missing =
        base.substr(0, base.size() - 1) + ManyProviders::file_path("p05", "command.hbs");
    EXPECT_EQ(providers.at("p05").commands->template_, missing);
    // The missing template's address still has an entry among the vouches returned.
    EXPECT_EQ(vouches.count(missing), 1U);
    // A template that fails its checksum is not used at all.
    EXPECT_EQ(providers.at("p07").mcp, std::nullopt);
    EXPECT_TRUE(providers.at("p07").commands.has_value());
    // p07's command.hbs downloaded fine, so its cache path is vouched for with the provider, the
    // file name and the hash of its text.
    const auto vouch = vouches.find(cached("p07", "command.hbs"));
    ASSERT_NE(vouch, vouches.end());
    EXPECT_EQ(vouch->second,
              (Vouch{"p07", "command.hbs",
                     utils::hash::sha256_hex(ManyProviders::template_text("p07", "command"))}));
    EXPECT_FALSE(providers.contains("p01"));
    EXPECT_FALSE(std::filesystem::exists(cached("p07", "mcp.hbs")));
  };
  start_server();
  // Every file, delays included, is set up before either run starts.
  for (auto& [path, response] : many.files(server->base_url()))
    server->serve(path, response);
  body(server->base_url());
  // The second run fetched its providers side by side.
  EXPECT_GT(server->most_at_once(), 1U);
}

TEST_F(ProviderDefaults, OfflineAProviderFileThatDoesNotParseEndsTheRunWhereOneAfterAnotherWould) {
  // A registry is started only so that hits() has a server to ask; resolution itself is given
  // none.
  start_registry();
  // p1's file does not parse; p2, after it, is never looked at.
  utils::fs::write_file(cache::cache_path(cache_dir, "p0", "provider.toml"),
                        "[providers.p0.skills]\ntarget = 'x'\n");
  utils::fs::write_file(cache::cache_path(cache_dir, "p1", "provider.toml"), "[providers.p1\n");
  utils::fs::write_file(
      cache::cache_path(cache_dir, "p2", "provider.toml"),
      "[providers.p2.skills]\ntarget = 'x'\ntemplate = '" + url("/p2/skill.hbs") + "'\n");
  AppConfig config;
  config.features = {"skill", "command"};
  config.targets = {"p0", "p1", "p2"};
  std::vector<std::string> chain;
  const auto warnings = test::warnings_of(
      [&] { chain = test::error_chain_of([&] { resolve(config, nullptr, Offline::yes); }); });
  // p0 is resolved first and warns about command; the run then stops at p1 with one error, so p2's
  // template is never requested.
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "Provider 'p0' does not support the 'command' feature — skipping"});
  ASSERT_EQ(chain.size(), 1U);
  EXPECT_TRUE(chain[0].starts_with("Failed to parse provider.toml for 'p1': ")) << chain[0];
  EXPECT_EQ(hits("/p2/skill.hbs"), 0U);
}

TEST_F(ProviderDefaults, ProgressCountsTheProvidersThatFetchFiles) {
  start_registry();
  AppConfig config = config_for({"command", "skill"});
  config.targets.insert("ghost");
  std::vector<std::string> seen;
  // start is given the number of providers that fetch files; advance follows each one with the
  // count done so far.
  const Progress progress{
      .start = [&](std::size_t total) { seen.push_back(fmt::format("start {}", total)); },
      .advance = [&](std::size_t done,
                     std::size_t total) { seen.push_back(fmt::format("{}/{}", done, total)); }};
  Registry listing = registry;
  // ghost copies alpha's entry without checksums, so it fetches files too; alpha and ghost make
  // the expected total of 2.
  listing.providers["ghost"] = listing.providers["alpha"];
  listing.providers["ghost"].checksums.reset();
  const TargetScope scope{templater, std::nullopt, workspace, workspace};
  test::warnings_of([&] {
    resolve_provider_defaults(config, {.registry = &listing,
                                       .offline = Offline::no,
                                       .refresh = Refresh::no,
                                       .cache_dir = cache_dir,
                                       .policy = policy,
                                       .scope = scope,
                                       .progress = &progress});
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"start 2", "1/2", "2/2"}));
}

// A provider file from the registry chooses neither a file of the user's to copy nor a place
// outside the workspace to write; settings the user wrote stay the user's to choose.
TEST_F(ProviderDefaults, DefaultsThatLeaveTheWorkspaceOrNameALocalTemplateAreRefused) {
  // A real local file, whose path as a provider template must be refused rather than read into the
  // cache.
  const std::string secret = dir.write("secret", "key").string();
  const std::string outside = (dir.path() / "outside" / "c.md").string();
  start_registry();
  const auto refused = [](const std::string& what) {
    return std::vector<std::string>{"Provider 'alpha' feature 'command': " + what + " — skipping"};
  };
  const auto not_https = [&](const std::string& t) {
    return refused("template '" + t + "' in provider.toml is not an https:// address");
  };
  const auto not_inside = [&](const std::string& t) {
    return refused("target '" + t + "' in provider.toml does not lead inside the workspace");
  };
  // Starts inside the workspace but climbs out of it once rendered.
  const std::string climbing = "{{dir.workspace}}/../outside/{{command.name}}.md";
  const struct {
    const char* name;
    std::string template_;  // empty: the registry's address
    std::string target;
    std::optional<FeatureSettings> user;
    std::vector<std::string> warnings;
  } cases[] = {
      {"local template", secret, "c.md", std::nullopt, not_https(secret)},
      {"relative template", "command.hbs", "c.md", std::nullopt, not_https("command.hbs")},
      {"plain http", "http://127.0.0.1/c.hbs", "c.md", std::nullopt,
       not_https("http://127.0.0.1/c.hbs")},
      {"absolute target", "", outside, std::nullopt, not_inside(outside)},
      {"climbing target", "", climbing, std::nullopt, not_inside(climbing)},
      {"relative climb", "", "../outside/c.md", std::nullopt, not_inside("../outside/c.md")},
      {"the root itself", "", "{{dir.workspace}}", std::nullopt, not_inside("{{dir.workspace}}")},
      {"broken target", "", "{{#if}}", std::nullopt, not_inside("{{#if}}")},
      {"inside", "", "{{dir.workspace}}/a/../c.md", std::nullopt, {}},
      {"user's own target",
       "",
       outside,
       FeatureSettings{.target = "{{dir.workspace}}/mine.md"},
       {}},
      // The user's template wins; the provider's is only tried for the cache, by address.
      {"user's own template",
       secret,
       "c.md",
       FeatureSettings{.template_ = secret},
       {"Failed to pre-warm .hbs cache for provider 'alpha' feature 'command': Failed to fetch "
        "command.hbs for provider 'alpha': Remote template fetch failed: URL must start with " +
        policy.base_url}},
  };
  // a/../c.md ends inside the workspace and is accepted. A user target replaces the provider's
  // outside one, so no warning is given. When the user names a template, the provider's address is
  // only used to fill the cache, and the pre-warm fails the policy's base URL check.
  for (const auto& c : cases) {
    const std::string template_ = c.template_.empty() ? url(COMMAND_HBS) : c.template_;
    // Each case rewrites the cached provider.toml and removes any cached command.hbs, so no case
    // sees another's results.
    utils::fs::write_file(cached("provider.toml"), "[providers.alpha.commands]\ntemplate = '" +
                                                       template_ + "'\ntarget = '" + c.target +
                                                       "'\n");
    std::filesystem::remove(cached("command.hbs"));
    AppConfig config = config_for({"command"});
    if (c.user) config.providers = core::config::Providers{{"alpha", Features{.commands = c.user}}};
    // No registry is passed, so resolution reads the cached provider.toml written just above.
    EXPECT_EQ(test::warnings_of([&] { resolve(config, nullptr); }), c.warnings) << c.name;
    const bool stored = config.providers && config.providers->contains("alpha") &&
                        config.providers->at("alpha").commands->target != std::nullopt;
    // A case counts as refused when it warns and the user gave no settings; a refused default
    // stores no target and leaves no downloaded template.
    const bool refused_case = !c.warnings.empty() && !c.user;
    EXPECT_EQ(stored, !refused_case) << c.name;
    if (refused_case) {
      EXPECT_FALSE(std::filesystem::exists(cached("command.hbs"))) << c.name;
    }
  }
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
  // Only command.hbs is cached; mcp.hbs is not.
  const auto command_hbs = dir.write("templates/alpha/command.hbs", "cached");
  AppConfig config;
  config.targets = {"alpha"};
  config.providers = core::config::Providers{
      {"alpha", Features{.commands = FeatureSettings{.target = "mine.md"}}},
      {"own", Features{.mcp = FeatureSettings{.template_ = "/t.hbs", .target = "x.json"}}}};
  using core::features::FeatureKind;
  // The user's target wins over the cached default and the template is the cached file;
  // target_from_provider stays unset because the target is the user's.
  EXPECT_EQ(cached_provider_settings(config, "alpha", FeatureKind::command, cache_dir),
            (FeatureSettings{.template_ = command_hbs.string(), .target = "mine.md"}));
  // A template the pre-warm could not fetch stays the address.
  EXPECT_EQ(cached_provider_settings(config, "alpha", FeatureKind::mcp, cache_dir),
            (FeatureSettings{.template_ = "https://registry.example/mcp.hbs",
                             .target = ".alpha/mcp.json",
                             .target_from_provider = true}));
  // With an empty cache directory, the user's own complete settings for own come back unchanged.
  EXPECT_EQ(cached_provider_settings(config, "own", FeatureKind::mcp, {}),
            (FeatureSettings{.template_ = "/t.hbs", .target = "x.json"}));
  // With an empty cache directory, only alpha's user settings come back, with no template or
  // defaults.
  EXPECT_EQ(cached_provider_settings(config, "alpha", FeatureKind::command, {}),
            (FeatureSettings{.target = "mine.md"}));
  // A provider with neither user settings nor a cached file gives nullopt.
  EXPECT_EQ(cached_provider_settings(config, "none", FeatureKind::mcp, cache_dir), std::nullopt);
  // A provider file's template that is a local path is never taken, as the deploy refuses it.
  dir.write("templates/alpha/provider.toml",
            "[providers.alpha.mcp]\ntemplate = '/home/user/.ssh/id_ed25519'\n"
            "target = '.alpha/mcp.json'\n");
  // The local path is dropped as a template, while the target is kept and marked as the
  // provider's.
  EXPECT_EQ(cached_provider_settings(config, "alpha", FeatureKind::mcp, cache_dir),
            (FeatureSettings{.target = ".alpha/mcp.json", .target_from_provider = true}));
  // A file that does not parse raises an error; rfind at position 0 checks that its message begins
  // with the parse prefix.
  dir.write("templates/alpha/provider.toml", "[");
  EXPECT_EQ(test::error_message_of([&] {
              cached_provider_settings(config, "alpha", FeatureKind::mcp, cache_dir);
            }).rfind("Failed to parse provider.toml for 'alpha': ", 0),
            0u);
}

}  // namespace
}  // namespace fennowick::templates::remote
