/*
 * Forks, points the child's stdout and stderr at two files in a temporary directory, runs the body
 * there, then waits for the child and reads both files back.
 */
#include "exit_capture.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "support/temp_dir.hpp"

namespace fennowick::cli::test {

Captured capture_exit(const std::function<void()>& body) {
  fennowick::test::TempDir dir;
  const auto out_path = dir.path() / "out";
  const auto err_path = dir.path() / "err";
  // Flushing before the fork keeps buffered text from being written twice, once by each process.
  std::cout.flush();
  std::cerr.flush();
  const pid_t pid = fork();
  if (pid == 0) {
    if (std::freopen(out_path.c_str(), "w", stdout) == nullptr ||
        std::freopen(err_path.c_str(), "w", stderr) == nullptr) {
      _exit(127);
    }
    body();
    std::exit(0);
  }
  Captured captured;
  int status = 0;
  // A failed fork or wait leaves the status at its default of -1.
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    captured.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  captured.out = fennowick::test::read_file(out_path);
  captured.err = fennowick::test::read_file(err_path);
  return captured;
}

}  // namespace fennowick::cli::test
