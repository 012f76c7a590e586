// Whether the tests run under wine, whose link calls succeed without making anything.
#pragma once

#include <gtest/gtest.h>

namespace fennowick::test {

/// Whether this process runs under wine (the Windows build's tests do, here).
bool under_wine();

}  // namespace fennowick::test

/// Skips the current test where links cannot be made: under wine, CreateSymbolicLinkW is a stub
/// that reports success and creates nothing.
#define FENNOWICK_SKIP_WITHOUT_LINKS() \
  if (::fennowick::test::under_wine()) GTEST_SKIP() << "links cannot be made under wine"
