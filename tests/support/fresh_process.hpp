// Runs a test body in a forked child so that process-wide set-once state
// (workspace root, log settings) starts empty for it.
#pragma once

#include <cstdlib>

#include <gtest/gtest.h>

#define FENNOWICK_IN_FRESH_PROCESS(...)                   \
  EXPECT_EXIT(                                            \
      {                                                   \
        __VA_ARGS__;                                      \
        std::exit(::testing::Test::HasFailure() ? 1 : 0); \
      },                                                  \
      ::testing::ExitedWithCode(0), "")

// The same for a test whose process runs other threads (a local HTTPS server): the child ends
// without the exit-time leak check, which cannot inspect threads that fork did not copy. Under a
// sanitizer such a child can still deadlock on a runtime lock another thread held at the fork,
// so these tests run in the plain build only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FENNOWICK_IN_FRESH_PROCESS_BESIDE_THREADS(...) \
  if (false) {                                         \
    __VA_ARGS__;                                       \
  }                                                    \
  GTEST_SKIP() << "forked beside the test server's threads: runs in the plain build only"
#else
#define FENNOWICK_IN_FRESH_PROCESS_BESIDE_THREADS(...)     \
  EXPECT_EXIT(                                             \
      {                                                    \
        __VA_ARGS__;                                       \
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0); \
      },                                                   \
      ::testing::ExitedWithCode(0), "")
#endif
