/*
 * Tests the error-chain helpers: rethrow_with_context, with_context and throw_with_cause nest an
 * error inside a new one that carries a message, and error_chain and format_error_chain read that
 * nesting back from the outermost error to the innermost.
 */
#include "utils/error.hpp"

#include <gtest/gtest.h>

namespace fennowick {
namespace {

// The first message is thrown plain. Each later one rethrows the current error and wraps it from
// inside the handler, and the outer catch keeps whatever came out as the new current error.
std::exception_ptr chained(std::initializer_list<const char*> messages) {
  // Innermost first: each later message wraps the one before.
  std::exception_ptr current;
  for (const char* message : messages) {
    try {
      if (current) {
        try {
          std::rethrow_exception(current);
        } catch (...) {
          rethrow_with_context(message);
        }
      }
      throw std::runtime_error(message);
    } catch (...) {
      current = std::current_exception();
    }
  }
  return current;
}

// Only errors derived from std::exception are caught here.
std::string report_of(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return utils::error::format_error_chain(e);
  }
}

// The outermost message gets a "Failed to " prefix, and each cause is indented by four spaces
// under "Caused by:".
TEST(ErrorChain, ReportListsCausesOutermostFirst) {
  auto error = chained(
      {"No such file or directory", "failed to read cache.toml", "complete 'deploy' command"});
  EXPECT_EQ(report_of(error),
            "Failed to complete 'deploy' command\nCaused by:\n    failed to read cache.toml\n"
            "    No such file or directory");
}

TEST(ErrorChain, ReportWithoutCauseEndsWithCausedByLine) {
  EXPECT_EQ(report_of(chained({"write completion to a file"})),
            "Failed to write completion to a file\nCaused by:");
}

TEST(ErrorChain, WithContextWrapsAndPassesValuesThrough) {
  // When nothing throws, the callable's value is returned and the context string is never used.
  EXPECT_EQ(with_context("unused", [] { return 7; }), 7);
  try {
    with_context([] { return std::string("outer"); }, []() -> int { throw Error("inner"); });
    FAIL() << "expected a throw";
  } catch (const std::exception& e) {
    EXPECT_EQ(utils::error::error_chain(e), (std::vector<std::string>{"outer", "inner"}));
  }
}

TEST(ErrorChain, ThrowWithCauseNestsTheCause) {
  try {
    throw_with_cause("failed to get current directory", Error("Permission denied"));
  } catch (const std::exception& e) {
    EXPECT_EQ(utils::error::error_chain(e),
              (std::vector<std::string>{"failed to get current directory", "Permission denied"}));
  }
}

}  // namespace
}  // namespace fennowick
