// How a child process ended, as the tests report it (POSIX only).
#pragma once

#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>

namespace fennowick::test {

/// A wait status as an exit status: the child's own, or 128 + the signal that ended it.
inline int exit_status(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

/// Waits for the child `pid` to end (through interruptions) and returns its exit status, or -1
/// when it cannot be waited for (never a success that was not seen).
inline int wait_for_exit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return exit_status(status);
}

}  // namespace fennowick::test
