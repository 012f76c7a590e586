// Captures what a piece of code writes to standard error.
#pragma once

#include <cstdio>
#include <string>

#include "support/temp_dir.hpp"

namespace fennowick::test {

/// Runs `body` with standard error sent to a file in `dir` and returns what
/// it wrote. Standard error stays redirected: use it in a fresh process.
template <class Body>
std::string captured_stderr(const TempDir& dir, Body body) {
  const auto file = dir.path() / "stderr.txt";
  std::fflush(stderr);
  if (std::freopen(file.c_str(), "w", stderr) == nullptr) return "<freopen failed>";
  body();
  std::fflush(stderr);
  return read_file(file);
}

}  // namespace fennowick::test
