// Runs a function that ends the process (or returns) in a forked child and
// captures the child's two output streams and exit status.
#pragma once

#include <functional>
#include <string>

namespace fennowick::cli::test {

struct Captured {
  int status = -1;  ///< exit status; 128 + signal number when killed
  std::string out;
  std::string err;
};

/// Runs `body` in a child process; a body that returns exits with 0.
Captured capture_exit(const std::function<void()>& body);

}  // namespace fennowick::cli::test
