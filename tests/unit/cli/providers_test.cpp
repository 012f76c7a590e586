/*
 * Tests the `providers` listing: rows from a registry, their text and JSON forms, and the message
 * shown for a picked provider. Whole runs happen in a child process at a pseudo-terminal, against
 * a local registry that serves a given document or is down. A plain run sets CI mode and prints
 * lines, while an interactive run shows a spinner and a list to pick from. Registry texts with
 * control characters must show visible escapes as text and stay exact in JSON. A failed fetch, or
 * output that cannot be written, must end with status 1.
 */
#include "cli/providers.hpp"

#include <algorithm>
#include <cstdio>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/pty_session.hpp"
#include "support/temp_dir.hpp"
#include "unit/cli/interactive_registry.hpp"
#include "utils/term.hpp"

namespace fennowick::cli::providers {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Builds a row from a slug, an optional name and an optional url, in the struct's field order.
ProviderRow row(std::string slug, std::optional<std::string> name, std::optional<std::string> url) {
  return {std::move(slug), std::move(name), std::move(url)};
}

TEST(ProviderRows, AreSortedBySlugByteByByte) {
  templates::remote::Registry registry;
  // operator[] inserts a provider with default fields, so "b-tool" has neither a name nor a url.
  registry.providers["b-tool"];
  registry.providers["a-tool"].url = "https://a";
  registry.providers["Z-tool"].name = "Zed";
  // Byte order puts uppercase 'Z' (0x5A) before lowercase 'a' (0x61), so "Z-tool" comes first.
  EXPECT_EQ(provider_rows(registry),
            (std::vector<ProviderRow>{row("Z-tool", "Zed", std::nullopt),
                                      row("a-tool", std::nullopt, "https://a"),
                                      row("b-tool", std::nullopt, std::nullopt)}));
}

TEST(ProviderRows, LinesLeaveOutMissingAndEmptyTexts) {
  // The name comes first, then the slug in brackets and the url in parentheses; an empty text is
  // left out just as a missing one is.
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

// A title change, a bell and a screen clear, as a registry could send them.
const std::string RAW = "\x1b]0;PWNED\x07\x1b[2J";
// ESC appears as the two characters \e and BEL as \x07, so the text is shown rather than acted on
// by the terminal.
const std::string SHOWN = "\\e]0;PWNED\\x07\\e[2J";

TEST(ProviderRows, ControlCharactersFromTheRegistryAreShownVisibly) {
  EXPECT_EQ(provider_line(row("s" + RAW, "N" + RAW, "https://u" + RAW)),
            "N" + SHOWN + " [s" + SHOWN + "] (https://u" + SHOWN + ")");
  const std::vector<ProviderRow> rows = {row("both", "N" + RAW, "U" + RAW),
                                         row("url", std::nullopt, "U" + RAW)};
  // The picked message is the name with the url in parentheses, or the url alone, escaped in the
  // same way.
  EXPECT_EQ(picked_provider_message(rows, "both"), "N" + SHOWN + " (U" + SHOWN + ")");
  EXPECT_EQ(picked_provider_message(rows, "url"), "U" + SHOWN);
  // JSON keeps the exact text, escaped as JSON escapes it.
  EXPECT_THAT(providers_json({row("s", "N" + RAW, std::nullopt)}),
              HasSubstr("\"name\": \"N\\u001b]0;PWNED\\u0007\\u001b[2J\""));
}

TEST(ProviderRows, JsonWritesNullForMissingAndKeepsEmptyTexts) {
  // A missing value becomes null and an empty name stays ""; each level is indented by two spaces
  // and the array ends without a newline.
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
  // With neither a name nor a url, or with a slug that is not among the rows, the message falls
  // back to "Done".
  EXPECT_EQ(picked_provider_message(rows, "none"), "Done");
  EXPECT_EQ(picked_provider_message(rows, "missing"), "Done");
}

enum class Run { plain, interactive };

// `providers` in a child; a plain run is CI mode, as in a pipe.
test::RegistryChild providers_child(ProvidersLsOptions options, bool quiet, Run run) {
  // The closure runs in the child and holds copies of its arguments. A quiet run logs only errors,
  // and any other run logs debug output, which shows the fetch message. A thrown error is printed
  // through `print_failure` and ends with status 1.
  return [=](const RegistrySource& source) {
    utils::term::set_ci_mode(run == Run::plain);
    const auto level = quiet ? utils::logs::Level::error : utils::logs::Level::debug;
    utils::logs::init({run == Run::interactive, level});
    try {
      list_providers(options, quiet, source);
    } catch (const std::exception& error) {
      test::print_failure(error);
      return 1;
    }
    return 0;
  };
}

// Pseudo-terminal output ends its lines with "\r\n"; dropping '\r' lets tests compare against
// plain "\n".
std::string without_cr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// The slugs are out of order and only "b" has a name and a url, so sorting and both line shapes
// are checked.
const std::string TWO_PROVIDERS =
    R"({"providers": {"b": {"path": "b", "name": "Bee", "url": "https://b"}, "a": {"path": "a"}}})";

// Runs `providers` against a registry serving `document` (empty: down).
struct ProvidersRun : test::RegistrySession {
  ProvidersRun(const std::string& document, ProvidersLsOptions options, bool quiet, Run run)
      : RegistrySession(providers_child(options, quiet, run), {200, 30}) {
    // An empty document takes the registry down, so the fetch fails; otherwise the JSON is served
    // at the registry path before `publish()` is called.
    if (document.empty()) {
      registry.go_down();
    } else {
      registry.server.serve("/v1/templates/registry.json", document);
    }
    publish();
  }
};

// Runs to the end, requires status 0 and returns the output without '\r'.
std::string run_plain(const std::string& document, ProvidersLsOptions options, bool quiet = false) {
  ProvidersRun run(document, options, quiet, Run::plain);
  const auto result = run.session.finish();
  EXPECT_EQ(result.status, 0) << result.out;
  return without_cr(result.out);
}

TEST(ProvidersCommand, PlainLinesAfterTheDebugMessages) {
  ProvidersRun run(TWO_PROVIDERS, {}, false, Run::plain);
  const auto result = run.session.finish();
  ASSERT_EQ(result.status, 0) << result.out;
  const std::string out = without_cr(result.out);
  const std::string debug = "Fetching provider registry from " + run.registry.source.url + "\n";
  const auto first = out.find(debug);
  ASSERT_NE(first, std::string::npos) << out;
  // The second search starts one byte after the first find, so the fetch message must appear at
  // least twice.
  EXPECT_NE(out.find(debug, first + 1), std::string::npos) << "reported twice";
  EXPECT_THAT(out, HasSubstr("\n[a]\nBee [b] (https://b)\n"));
}

TEST(ProvidersCommand, JsonAndQuiet) {
  const std::string one = R"({"providers": {"a": {"path": "a"}}})";
  EXPECT_THAT(run_plain(one, {.json = true}),
              HasSubstr("[\n  {\n    \"slug\": \"a\",\n    \"name\": null,\n    \"url\": null\n  "
                        "}\n]\n"));
  // A quiet run prints nothing, even with JSON output.
  EXPECT_EQ(run_plain(one, {.json = true}, true), "");
  EXPECT_EQ(run_plain(one, {}, true), "");
}

TEST(ProvidersCommand, AnEmptyRegistry) {
  const std::string none = R"({"providers": {}})";
  EXPECT_THAT(run_plain(none, {}), HasSubstr("No providers found.\n"));
  // An empty registry prints "[]" as JSON, on a line of its own.
  EXPECT_THAT(run_plain(none, {.json = true}), HasSubstr("\n[]\n"));
  EXPECT_EQ(run_plain(none, {.json = true}, true), "");
}

TEST(ProvidersCommand, AFailedFetchIsAnError) {
  ProvidersRun run("", {}, false, Run::plain);
  // The failure line chains the error messages, each followed by ';'.
  run.session.wait_for("FAILED: unable to load provider registry; Failed to fetch registry from " +
                       run.registry.source.url + ";");
  EXPECT_EQ(run.session.finish().status, 1);
}

TEST(ProvidersCommand, InteractiveListShowsThePickInTheClosingLine) {
  ProvidersRun run(TWO_PROVIDERS, {}, true, Run::interactive);
  run.session.wait_for("Fetching providers\u2026");
  run.session.wait_for("Providers");
  run.session.wait_for("b");
  run.session.type(std::string(test::KEY_DOWN) + std::string(test::KEY_ENTER));
  run.session.wait_for("Bee (https://b)");
  EXPECT_EQ(run.session.finish().status, 0);
}

TEST(ProvidersCommand, InteractiveListShowsRegistryTextsVisibly) {
  const std::string hostile = R"({"providers": {"a\u001b]0;PWNED\u0007": {"path": "a", )"
                              R"("name": "N\u001b[2J", "url": "https://u\u0007"}}})";
  ProvidersRun run(hostile, {}, true, Run::interactive);
  // In the list the slug shows its escapes visibly, and so does the closing message; the raw BEL
  // sequences never reach the terminal.
  run.session.wait_for("a\\e]0;PWNED\\x07");
  run.session.type(test::KEY_ENTER);
  run.session.wait_for("N\\e[2J (https://u\\x07)");
  const auto result = run.session.finish();
  EXPECT_EQ(result.status, 0);
  EXPECT_THAT(result.out, Not(HasSubstr("PWNED\x07")));
  EXPECT_THAT(result.out, Not(HasSubstr("https://u\x07")));
}

TEST(ProvidersCommand, InteractiveFailureEndsTheSpinnerWithTheError) {
  ProvidersRun run("", {}, false, Run::interactive);
  // The spinner ends with the reason the registry could not be reached, then the failure chain
  // follows; the list title "Providers" never appears.
  run.session.wait_for("Could not reach registry: Failed to fetch registry from " +
                       run.registry.source.url);
  run.session.wait_for("FAILED: unable to load provider registry;");
  const auto result = run.session.finish();
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.out, Not(HasSubstr("Providers\r\n")));
}

TEST(ProvidersCommand, JsonAtATerminalHasNoSpinner) {
  ProvidersRun run(R"({"providers": {"a": {"path": "a"}}})", {.json = true}, false,
                   Run::interactive);
  const auto result = run.session.finish();
  EXPECT_EQ(result.status, 0);
  // JSON output at a terminal prints no spinner text, only the JSON.
  EXPECT_THAT(result.out, Not(HasSubstr("Fetching providers")));
  EXPECT_THAT(without_cr(result.out), HasSubstr("\"slug\": \"a\""));
}

TEST(ProvidersCommand, OutputThatCannotBeWrittenIsAFailure) {
  for (const ProvidersLsOptions options :
       {ProvidersLsOptions{}, ProvidersLsOptions{.json = true}}) {
    // The child's standard output is a full disk; its error chain goes to standard error.
    test::RegistrySession run([options](const RegistrySource& source) {
      utils::term::set_ci_mode(true);
      utils::logs::init({false, utils::logs::Level::error});
      // Every write to /dev/full fails with "No space left on device"; status 2 tells a failed
      // reopen apart from the command's own failure, which is 1.
      if (std::freopen("/dev/full", "w", stdout) == nullptr) return 2;
      try {
        list_providers(options, false, source);
      } catch (const std::exception& error) {
        // Each message of the error chain is printed followed by ';', so the test can match the
        // chain in order.
        for (const std::string& message : utils::error::error_chain(error))
          std::fprintf(stderr, "%s;", message.c_str());
        return 1;
      }
      return 0;
    });
    run.registry.server.serve("/v1/templates/registry.json", TWO_PROVIDERS);
    run.publish();
    const auto result = run.session.finish();
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_THAT(result.out,
                HasSubstr("failed to write to standard output;No space left on device;"));
  }
}

TEST(ProvidersCommand, AtATerminalARedirectedListingIsThePlainLines) {
  const test::TempDir dir;
  const std::string file = (dir.path() / "out.txt").string();
  // Not in CI mode, but with standard output sent to a file: the file must hold only the plain
  // lines, and no "Providers" list may appear at the terminal.
  test::RegistrySession run([file](const RegistrySource& source) {
    utils::term::set_ci_mode(false);
    utils::logs::init({true, utils::logs::Level::info});
    // Standard input and error stay the terminal: `providers > out.txt`.
    if (std::freopen(file.c_str(), "w", stdout) == nullptr) return 2;
    try {
      list_providers({}, false, source);
    } catch (const std::exception& error) {
      test::print_failure(error);
      return 1;
    }
    return 0;
  });
  run.registry.server.serve("/v1/templates/registry.json", TWO_PROVIDERS);
  run.publish();
  const auto result = run.session.finish();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(test::read_file(file), "[a]\nBee [b] (https://b)\n");
  EXPECT_THAT(result.out, Not(HasSubstr("Providers")));
}

}  // namespace
}  // namespace fennowick::cli::providers
