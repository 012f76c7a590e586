#include "utils/logs.hpp"

#include <cstdio>

#include <gtest/gtest.h>

#include "support/captured_stderr.hpp"
#include "support/fresh_process.hpp"
#include "support/temp_dir.hpp"
#include "utils/term.hpp"

namespace fennowick::utils::logs {
namespace {

TEST(LogLevel, QuietWinsOverVerbosity) {
  EXPECT_EQ(log_level(0, false), Level::info);
  EXPECT_EQ(log_level(1, false), Level::debug);
  EXPECT_EQ(log_level(2, false), Level::trace);
  EXPECT_EQ(log_level(3, false), Level::trace);
  EXPECT_EQ(log_level(2, true), Level::error);
  EXPECT_EQ(log_level(0, true), Level::error);
}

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
  FENNOWICK_IN_FRESH_PROCESS({
    term::set_ci_mode(true);
    EXPECT_FALSE(term::is_interactive());
  });
}

TEST(LogSettings, SetOnce) {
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
  });
}

TEST(TerminalLogger, LayoutAndFilters) {
  test::TempDir dir;
  FENNOWICK_IN_FRESH_PROCESS({
    const std::string out = test::captured_stderr(dir, [] {
      init({false, Level::debug});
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
  });
}

TEST(TerminalLogger, QuietShowsOnlyErrors) {
  test::TempDir dir;
  FENNOWICK_IN_FRESH_PROCESS({
    const std::string out = test::captured_stderr(dir, [] {
      init({false, Level::error});
      warning("fennowick::cli::deploy", "hidden");
      log(Level::error, "fennowick::utils::error", "Failed to x\nCaused by:\n    y");
      fatal("Failed to z\nCaused by:");
    });
    EXPECT_EQ(out, "[ERROR] Failed to x\nCaused by:\n    y\n[ERROR] Failed to z\nCaused by:\n");
  });
}

}  // namespace
}  // namespace fennowick::utils::logs
