#include "cli/providers.hpp"

#include "support/pty_session.hpp"
#include "unit/cli/interactive_registry.hpp"
#include "utils/term.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace fennowick::cli::providers {
namespace {

using test::InteractiveRegistry;
using test::PtySession;
using ::testing::HasSubstr;
using ::testing::Not;

ProviderRow row(std::string slug, std::optional<std::string> name, std::optional<std::string> url) {
  return {std::move(slug), std::move(name), std::move(url)};
}

TEST(ProviderRows, AreSortedBySlugByteByByte) {
  templates::remote::Registry registry;
  registry.providers["b-tool"];
  registry.providers["a-tool"].url = "https://a";
  registry.providers["Z-tool"].name = "Zed";
  EXPECT_EQ(provider_rows(registry),
            (std::vector<ProviderRow>{row("Z-tool", "Zed", std::nullopt),
                                      row("a-tool", std::nullopt, "https://a"),
                                      row("b-tool", std::nullopt, std::nullopt)}));
}

TEST(ProviderRows, LinesLeaveOutMissingAndEmptyTexts) {
  const std::vector<std::pair<ProviderRow, std::string>> cases = {
      {row("s", "N", "U"), "N [s] (U)"},
      {row("s", "N", std::nullopt), "N [s]"},
      {row("s", std::nullopt, "U"), "[s] (U)"},
      {row("s", std::nullopt, std::nullopt), "[s]"},
      {row("s", "", ""), "[s]"},
  };
  for (const auto& [r, line] : cases)
    EXPECT_EQ(provider_line(r), line);
}

TEST(ProviderRows, JsonWritesNullForMissingAndKeepsEmptyTexts) {
  EXPECT_EQ(providers_json({row("a", "", std::nullopt), row("b", "B", "U")}),
            "[\n  {\n    \"slug\": \"a\",\n    \"name\": \"\",\n    \"url\": null\n  },\n"
            "  {\n    \"slug\": \"b\",\n    \"name\": \"B\",\n    \"url\": \"U\"\n  }\n]");
}

TEST(ProviderRows, PickedMessage) {
  const std::vector<ProviderRow> rows = {row("both", "N", "U"), row("name", "N", std::nullopt),
                                         row("url", std::nullopt, "U"),
                                         row("none", std::nullopt, std::nullopt)};
  EXPECT_EQ(picked_provider_message(rows, "both"), "N (U)");
  EXPECT_EQ(picked_provider_message(rows, "name"), "N");
  EXPECT_EQ(picked_provider_message(rows, "url"), "U");
  EXPECT_EQ(picked_provider_message(rows, "none"), "Done");
  EXPECT_EQ(picked_provider_message(rows, "missing"), "Done");
}

enum class Run { plain, interactive };

// `providers` in a child; a plain run is CI mode, as in a pipe.
std::function<int()> providers_child(const RegistrySource& source, ProvidersLsOptions options,
                                     bool quiet, Run run) {
  return [=] {
    utils::term::set_ci_mode(run == Run::plain);
    const auto level = quiet ? utils::logs::Level::error : utils::logs::Level::debug;
    utils::logs::set_log_settings({run == Run::interactive, level});
    if (run == Run::plain) utils::logs::init_logging(level);
    try {
      list_providers(options, quiet, source);
    } catch (const std::exception& error) {
      std::printf("FAILED:");
      for (const std::string& message : utils::error::error_chain(error))
        std::printf(" %s;", message.c_str());
      std::printf("\n");
      return 1;
    }
    return 0;
  };
}

std::string without_cr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

std::string run_plain(const InteractiveRegistry& registry, ProvidersLsOptions options,
                      bool quiet = false) {
  PtySession session(providers_child(registry.source, options, quiet, Run::plain), {200, 24});
  const auto result = session.finish();
  EXPECT_EQ(result.status, 0) << result.out;
  return without_cr(result.out);
}

TEST(ProvidersCommand, PlainLinesAfterTheDebugMessages) {
  InteractiveRegistry registry;
  registry.server.serve("/v1/templates/registry.json",
                        R"({"providers": {"b": {"path": "b", "name": "Bee", "url": "https://b"},
                                          "a": {"path": "a"}}})");
  const std::string out = run_plain(registry, {});
  const std::string debug = "Fetching provider registry from " + registry.source.url + "\n";
  const auto first = out.find(debug);
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find(debug, first + 1), std::string::npos) << "reported twice";
  EXPECT_THAT(out, HasSubstr("\n[a]\nBee [b] (https://b)\n"));
}

TEST(ProvidersCommand, JsonAndQuiet) {
  InteractiveRegistry registry;
  registry.serve_providers({{"a", ""}});
  EXPECT_THAT(run_plain(registry, {.json = true}),
              HasSubstr("[\n  {\n    \"slug\": \"a\",\n    \"name\": null,\n    \"url\": null\n  "
                        "}\n]\n"));
  EXPECT_EQ(run_plain(registry, {.json = true}, true), "");
  EXPECT_EQ(run_plain(registry, {}, true), "");
}

TEST(ProvidersCommand, AnEmptyRegistry) {
  InteractiveRegistry registry;
  registry.serve_providers({});
  EXPECT_THAT(run_plain(registry, {}), HasSubstr("No providers found.\n"));
  EXPECT_THAT(run_plain(registry, {.json = true}), HasSubstr("\n[]\n"));
  EXPECT_EQ(run_plain(registry, {.json = true}, true), "");
}

TEST(ProvidersCommand, AFailedFetchIsAnError) {
  InteractiveRegistry registry;
  registry.go_down();
  PtySession session(providers_child(registry.source, {}, false, Run::plain), {200, 24});
  session.wait_for("FAILED: unable to load provider registry; Failed to fetch registry from " +
                   registry.source.url + ";");
  EXPECT_EQ(session.finish().status, 1);
}

TEST(ProvidersCommand, InteractiveListShowsThePickInTheClosingLine) {
  InteractiveRegistry registry;
  registry.server.serve("/v1/templates/registry.json",
                        R"({"providers": {"b": {"path": "b", "name": "Bee", "url": "https://b"},
                                          "a": {"path": "a"}}})");
  PtySession session(providers_child(registry.source, {}, true, Run::interactive), {120, 30});
  session.wait_for("Fetching providers\u2026");
  session.wait_for("Providers");
  session.wait_for("b");
  session.type(std::string(test::KEY_DOWN) + std::string(test::KEY_ENTER));
  session.wait_for("Bee (https://b)");
  EXPECT_EQ(session.finish().status, 0);
}

TEST(ProvidersCommand, InteractiveFailureEndsTheSpinnerWithTheError) {
  InteractiveRegistry registry;
  registry.go_down();
  PtySession session(providers_child(registry.source, {}, false, Run::interactive), {200, 30});
  session.wait_for("Could not reach registry: Failed to fetch registry from " +
                   registry.source.url);
  session.wait_for("FAILED: unable to load provider registry;");
  const auto result = session.finish();
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.out, Not(HasSubstr("Providers\r\n")));
}

TEST(ProvidersCommand, JsonAtATerminalHasNoSpinner) {
  InteractiveRegistry registry;
  registry.serve_providers({{"a", ""}});
  PtySession session(providers_child(registry.source, {.json = true}, false, Run::interactive),
                     {120, 30});
  const auto result = session.finish();
  EXPECT_EQ(result.status, 0);
  EXPECT_THAT(result.out, Not(HasSubstr("Fetching providers")));
  EXPECT_THAT(without_cr(result.out), HasSubstr("\"slug\": \"a\""));
}

}  // namespace
}  // namespace fennowick::cli::providers
