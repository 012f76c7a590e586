// Runs a test body in a forked child so that process-wide set-once state
// (workspace root, log settings) starts empty for it. Not beside a local HTTPS
// server's threads: such a test forks its children first (see `ServerChild`).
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
