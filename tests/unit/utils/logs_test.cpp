/*
 * Checks how verbosity and quiet pick a level, how CI environment values turn interactive mode
 * off, that log settings are stored once per process, and the terminal logger's layout, filtering
 * and capture. Tests that call init run in a fresh process, since a second init cannot replace
 * stored settings.
 */
#include "utils/logs.hpp"

#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/captured_log.hpp"
#include "support/fresh_process.hpp"
#include "support/temp_dir.hpp"
#include "utils/term.hpp"

namespace fennowick::utils::logs {
namespace {

// Each verbosity step lowers the threshold one level, stopping at trace; quiet gives error
// whatever the count.
TEST(LogLevel, QuietWinsOverVerbosity) {
  EXPECT_EQ(log_level(0, false), Level::info);
  EXPECT_EQ(log_level(1, false), Level::debug);
  EXPECT_EQ(log_level(2, false), Level::trace);
  EXPECT_EQ(log_level(3, false), Level::trace);
  EXPECT_EQ(log_level(2, true), Level::error);
  EXPECT_EQ(log_level(0, true), Level::error);
}

// Case is ignored but surrounding spaces are not; "on" and "0" do not count, nor does an unset
// variable.
TEST(CiMode, EnvironmentValues) {
  for (const char* on : {"1", "yes", "Yes", "TRUE", "true"}) {
    EXPECT_TRUE(term::ci_value_enables(std::string_view(on))) << on;
  }
  for (const char* off : {"0", "on", "", " true", "true ", "no"}) {
    EXPECT_FALSE(term::ci_value_enables(std::string_view(off))) << off;
  }
  EXPECT_FALSE(term::ci_value_enables(std::nullopt));
}

TEST(CiMode, TurnsInteractiveOff) {
  const bool before = term::ci_mode();
  term::set_ci_mode(true);
  EXPECT_FALSE(term::is_interactive());
  // The previous mode is restored so the global flag does not leak into later tests.
  term::set_ci_mode(before);
}

// In a child: the settings are stored once per process, and this checks the refusal.
TEST(LogSettings, SetOnce) {
  // The second init returns false and the first settings stay; interactive settings hold max_level
  // at off, while a live Capture raises it to its own level until the capture ends.
  FENNOWICK_IN_FRESH_PROCESS({
    EXPECT_EQ(log_settings(), std::nullopt);
    EXPECT_EQ(max_level(), Level::off);
    EXPECT_TRUE(init({true, Level::debug}));
    EXPECT_FALSE(init({false, Level::error}));
    // An interactive run shows messages through the prompt kit only.
    EXPECT_EQ(max_level(), Level::off);
    ASSERT_TRUE(log_settings().has_value());
    EXPECT_TRUE(log_settings()->interactive);
    EXPECT_EQ(log_settings()->level, Level::debug);
    // A capture reads the records as a run that is not interactive would write them.
    {
      const Capture capture(Level::warn);
      EXPECT_EQ(max_level(), Level::warn);
      warning("fennowick::cli::deploy", "careful");
      EXPECT_EQ(capture.text(), "[ WARN] careful\n");
    }
    EXPECT_EQ(max_level(), Level::off);
  });
}

// In a child: the records go to the process's real standard error.
TEST(TerminalLogger, WritesToStandardErrorOnceInitialised) {
  test::TempDir dir;
  // A warning before init is not written, info is under the warn level, a record taken by a live
  // Capture stays out of stderr, and fatal prints as [ERROR].
  FENNOWICK_IN_FRESH_PROCESS({
    const auto file = dir.path() / "stderr.txt";
    // Binary, as the program makes its standard streams: no CRLF on Windows.
    ASSERT_NE(std::freopen(file.string().c_str(), "wb", stderr), nullptr);
    warning("fennowick::cli::deploy", "before init");
    init({false, Level::warn});
    warning("fennowick::cli::deploy", "careful");
    info("fennowick::cli::deploy", "too verbose");
    std::string captured;
    {
      const Capture capture;
      warning("fennowick::cli::deploy", "kept");
      captured = capture.text();
    }
    fatal("Failed to z");
    std::fflush(stderr);
    EXPECT_EQ(test::read_file(file), "[ WARN] careful\n[ERROR] Failed to z\n");
    EXPECT_EQ(captured, "[ WARN] kept\n");
  });
}

// success prints as [ INFO], the "httplib" record is dropped, trace is below debug, and the debug
// record carries the caller's file and line.
TEST(TerminalLogger, LayoutAndFilters) {
  const std::string out = test::captured_log(Level::debug, [] {
    warning("fennowick::cli::deploy", "careful");
    success("fennowick::cli::deploy", "done");
    log(Level::info, "httplib", "not ours");
    log(Level::trace, "fennowick::cli::deploy", "too verbose");
    debug("fennowick::core::config::cache", "details", std::source_location::current());
  });
  const std::string here = __FILE__;
  EXPECT_EQ(out.substr(0, out.find("[DEBUG]")), "[ WARN] careful\n[ INFO] done\n");
  EXPECT_NE(out.find("[DEBUG] [" + here + ":"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("] details\n")) << out;
}

// Multi-line messages are written as given with one line break added, and the warning is below
// error.
TEST(TerminalLogger, QuietShowsOnlyErrors) {
  const std::string out = test::captured_log(Level::error, [] {
    warning("fennowick::cli::deploy", "hidden");
    log(Level::error, "fennowick::utils::error", "Failed to x\nCaused by:\n    y");
    fatal("Failed to z\nCaused by:");
  });
  EXPECT_EQ(out, "[ERROR] Failed to x\nCaused by:\n    y\n[ERROR] Failed to z\nCaused by:\n");
}

// The worker's warning reaches the outer capture, the inner one takes the debug record while it
// lives, and afterwards debug falls below the outer capture's info level.
TEST(Capture, TakesRecordsFromEveryThreadAndTheInnerOneWhileItLives) {
  const Capture outer(Level::info);
  std::thread([] { warning("fennowick::utils::parallel", "from a worker"); }).join();
  {
    const Capture inner(Level::debug);
    debug("fennowick::cli::deploy", "inner only");
    EXPECT_NE(inner.text().find("] inner only\n"), std::string::npos) << inner.text();
  }
  debug("fennowick::cli::deploy", "below the outer level");
  info("fennowick::cli::deploy", "outer again");
  EXPECT_EQ(outer.text(), "[ WARN] from a worker\n[ INFO] outer again\n");
}

}  // namespace
}  // namespace fennowick::utils::logs
