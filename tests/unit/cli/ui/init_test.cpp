/*
 * Tests the provider picker used by init. It covers items built from a registry, the mapping of
 * earlier chosen names onto those items, and runs of `select_providers` in a child at a
 * pseudo-terminal against a local registry. The child prints its result as a line, "RESULT:
 * absent" when no selection comes back and a list otherwise, so an empty pick and a skipped one
 * can be told apart. Runs cover scrolling past twelve rows and numbered pages on a dumb terminal.
 * They also cover an empty or unreachable registry and aborting with Ctrl-C.
 */
#include "cli/ui/init.hpp"

#include <stdlib.h>

#include <cstdio>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/pty_session.hpp"
#include "unit/cli/interactive_registry.hpp"

namespace fennowick::cli::ui::init {
namespace {

using test::RegistrySession;
using ::testing::HasSubstr;
using ::testing::Not;

// Each name is followed by ';': {"a", "b"} becomes "RESULT: [a;b;]" and an empty list becomes
// "RESULT: []".
std::string result_line(const std::optional<std::vector<std::string>>& names) {
  if (!names) return "RESULT: absent";
  std::string text = "RESULT: [";
  for (const std::string& name : *names)
    text += name + ";";
  return text + "]";
}

// Runs the picker in a child at a terminal; the result is printed as a line.
test::RegistryChild picker_child(std::vector<std::string> current = {}) {
  // Names in `current` that the registry holds start out selected, as the result of the scrolling
  // test shows.
  return test::interactive_child([current](const RegistrySource& source) {
    const auto names = select_providers(current, source);
    std::printf("%s\n", result_line(names).c_str());
  });
}

TEST(ProviderItems, AreSortedBySlugWithNamesInLabels) {
  templates::remote::Registry registry;
  registry.providers["beta"].name = "Beta Tool";
  registry.providers["alpha"];
  registry.providers["Zed"];
  registry.providers["alp"];
  // A label is the name with the slug in brackets when a name is set, and otherwise the slug.
  // Sorting is byte by byte, so "Zed" precedes the lowercase slugs and "alp" precedes "alpha".
  const auto items = provider_items(registry);
  std::vector<std::pair<std::string, std::string>> shown;
  for (const auto& item : items)
    shown.emplace_back(item.value, item.label);
  EXPECT_EQ(shown,
            (std::vector<std::pair<std::string, std::string>>{
                {"Zed", "Zed"}, {"alp", "alp"}, {"alpha", "alpha"}, {"beta", "Beta Tool [beta]"}}));
}

TEST(ProviderItems, LabelsShowControlCharactersVisibly) {
  templates::remote::Registry registry;
  registry.providers["a\x1b[2J"].name = "Tool\x1b]0;PWNED\x07";
  registry.providers["b\x1b[2J"];
  const auto items = provider_items(registry);
  ASSERT_EQ(items.size(), 2u);
  // The value keeps the raw bytes; only the label escapes them.
  EXPECT_EQ(items[0].value, "a\x1b[2J");
  EXPECT_EQ(items[0].label, "Tool\\e]0;PWNED\\x07 [a\\e[2J]");
  EXPECT_EQ(items[1].label, "b\\e[2J");
}

TEST(ProviderItems, KnownNamesKeepTheirOrderAndDropTheRest) {
  const std::vector<prompt::Item> items = {{"alpha", "alpha", ""}, {"beta", "beta", ""}};
  // The given names keep their order, and names not among the items are dropped.
  EXPECT_EQ(known_provider_names({"beta", "gone", "alpha"}, items),
            (std::vector<std::string>{"beta", "alpha"}));
  EXPECT_TRUE(known_provider_names({"gone"}, items).empty());
}

TEST(ProviderPicker, ShowsTwelveRowsAtATimeAndScrolls) {
  std::vector<std::pair<std::string, std::string>> providers;
  for (int i = 1; i <= 15; ++i) {
    char slug[8];
    // "%02d" gives p01 to p15, so byte order matches numeric order.
    std::snprintf(slug, sizeof slug, "p%02d", i);
    providers.emplace_back(slug, i == 2 ? "Second" : "");
  }
  // "p02" starts selected; "gone" is not in the registry and is ignored.
  RegistrySession run(picker_child({"p02", "gone"}), {80, 40});
  run.registry.serve_providers(providers);
  run.publish();
  run.session.wait_for("Fetching provider registry\u2026");
  run.session.wait_for("Which providers would you like to target?");
  run.session.wait_for("p12");
  EXPECT_THAT(run.session.output(), HasSubstr("Second [p02]"));
  // Only the first twelve rows show at first: p12 is visible, p13 is not.
  EXPECT_THAT(run.session.output(), Not(HasSubstr("p13")));
  // Twelve steps down from p01 reach p13 and scroll the view; Space selects it, so the result
  // holds p02 and p13.
  for (int i = 0; i < 12; ++i)
    run.session.type(test::KEY_DOWN);
  run.session.wait_for("p13");
  run.session.type(test::KEY_SPACE);
  run.session.type(test::KEY_ENTER);
  run.session.wait_for("RESULT: [p02;p13;]");
  EXPECT_EQ(run.session.finish().status, 0);
}

TEST(ProviderPicker, ADumbTerminalShowsTwelveNumberedRowsAtATime) {
  std::vector<std::pair<std::string, std::string>> providers;
  // Slugs p11 to p25, all two digits, so item n of the numbered list is p(n+10).
  for (int i = 1; i <= 15; ++i)
    providers.emplace_back(std::string("p").append(std::to_string(i + 10)), "");
  RegistrySession run(test::interactive_child([](const RegistrySource& source) {
                        ::setenv("TERM", "dumb", 1);
                        std::printf("%s\n", result_line(select_providers({}, source)).c_str());
                      }),
                      {80, 40});
  run.registry.serve_providers(providers);
  run.publish();
  run.session.wait_for("Which providers would you like to target?");
  run.session.wait_for("12. p22");
  run.session.wait_for("> or < for more");
  EXPECT_THAT(run.session.output(), Not(HasSubstr("p23")));
  // ">" turns to the next page, items 13 to 15; "2 14" then picks items 2 and 14, which are p12
  // and p24.
  run.session.type(">\n");
  run.session.wait_for("13. p23");
  run.session.wait_for("15. p25");
  run.session.type("2 14\n");
  run.session.wait_for("RESULT: [p12;p24;]");
  EXPECT_EQ(run.session.finish().status, 0);
}

TEST(ProviderPicker, AnEmptySelectionIsAListNotAbsent) {
  RegistrySession run(picker_child());
  run.registry.serve_providers({{"alpha", ""}, {"beta", "Beta Tool"}});
  run.publish();
  run.session.wait_for("Beta Tool [beta]");
  // Enter with nothing selected gives an empty list, not an absent result.
  run.session.type(test::KEY_ENTER);
  run.session.wait_for("RESULT: []");
  EXPECT_EQ(run.session.finish().status, 0);
}

TEST(ProviderPicker, AnEmptyRegistryAsksNothing) {
  RegistrySession run(picker_child({"alpha"}));
  run.registry.serve_providers({});
  run.publish();
  // No question is asked, and the current "alpha" is not kept, since the registry holds no such
  // provider.
  run.session.wait_for("RESULT: []");
  const auto result = run.session.finish();
  EXPECT_EQ(result.status, 0);
  EXPECT_THAT(result.out, Not(HasSubstr("Which providers")));
}

TEST(ProviderPicker, AnUnreachableRegistryIsAWarningAndNoSelection) {
  RegistrySession run(picker_child({"alpha"}), {240, 24});
  run.registry.go_down();
  run.publish();
  // An unreachable registry gives a warning and a skip notice, and the result is absent with
  // status 0.
  run.session.wait_for("Could not reach registry: Failed to fetch registry from " +
                       run.registry.source.url + ": ");
  run.session.wait_for(
      "Skipping provider selection \u2014 retry with a network connection to set targets.");
  run.session.wait_for("RESULT: absent");
  EXPECT_EQ(run.session.finish().status, 0);
}

TEST(ProviderPicker, AbortingIsAnError) {
  RegistrySession run(picker_child());
  run.registry.serve_providers({{"alpha", ""}});
  run.publish();
  run.session.wait_for("Which providers would you like to target?");
  run.session.wait_for("alpha");
  // Ctrl-C aborts the picker; the error surfaces as the FAILED chain and status 1.
  run.session.type(test::KEY_CTRL_C);
  run.session.wait_for("FAILED: unable to get provider selection;");
  EXPECT_EQ(run.session.finish().status, 1);
}

}  // namespace
}  // namespace fennowick::cli::ui::init
