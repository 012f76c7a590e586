/*
 * Smoke test: the built binary runs with no arguments and exits zero.
 */
#include "support/process.hpp"

#include <gtest/gtest.h>

namespace fennowick::test {
namespace {

TEST(Binary, Runs) {
  EXPECT_EQ(run_fennowick({}).status, 0);
}

}  // namespace
}  // namespace fennowick::test
