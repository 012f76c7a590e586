/*
 * Drives a child on a pseudo-terminal step by step for tests. Both constructors go through start,
 * which forks with forkpty at the given size. The child either execs a program or runs a function
 * with NO_COLOR set and exits with its result. The parent keeps the master descriptor and gathers
 * output in output_ through read_some. matched_ marks how far wait_for has consumed. finish drains
 * the terminal, reaps the child and clears pid_, so the destructor does not kill it again.
 */
#include "support/pty_session.hpp"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "support/child_exit.hpp"
#include "support/pty.hpp"

namespace fennowick::test {
namespace {

// Only guards against a hung child; no test depends on how long anything takes.
constexpr int HANG_GUARD_MS = 20000;

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A short write continues with the rest; zero or an error other than EINTR throws.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot type into the terminal");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

PtySession::PtySession(const std::vector<std::string>& argv, const RunOptions& options,
                       PtySize size) {
  // The lambda runs inside start, in the child, while argv and options are still alive.
  start([&] { exec_at_terminal(argv, options); }, size);
}

PtySession::PtySession(const std::function<int()>& body, PtySize size) {
  start(
      [&] {
        set_terminal_environment();
        ::setenv("NO_COLOR", "1", 1);
        // Remains 99 when body throws.
        int status = 99;
        try {
          status = body();
        } catch (const std::exception& error) {
          std::fprintf(stderr, "\nchild threw: %s\n", error.what());
        }
        // _exit skips stdio flushing, so buffered output would otherwise never reach the terminal.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
      },
      size);
}

void PtySession::start(const std::function<void()>& child, PtySize size) {
  winsize window{};
  window.ws_col = size.columns;
  window.ws_row = size.rows;
  // A forked child would write the parent's pending output a second time.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_ = ::forkpty(&master_, nullptr, nullptr, &window);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // The child is not expected to return; if it does, it ends with 127 instead of running parent
    // code.
    child();
    ::_exit(127);
  }
}

PtySession::~PtySession() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
}

bool PtySession::read_some() {
  pollfd fd{master_, POLLIN, 0};
  // A silence of HANG_GUARD_MS, or a poll error, reports the end of output.
  if (::poll(&fd, 1, HANG_GUARD_MS) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  // An interrupted read counts as progress, so callers keep reading.
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;  // EIO: the child closed its side
  output_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

void PtySession::wait_for(std::string_view text) {
  while (true) {
    // Searching from matched_ means text that satisfied an earlier wait cannot satisfy this one.
    const auto at = output_.find(text, matched_);
    if (at != std::string::npos) {
      matched_ = at + text.size();
      return;
    }
    if (!read_some()) {
      throw std::runtime_error("the terminal never showed \"" + std::string(text) +
                               "\"; it showed:\n" + output_);
    }
  }
}

void PtySession::type(std::string_view keys) {
  write_all(master_, keys);
}

void PtySession::resize(PtySize size) {
  winsize window{};
  window.ws_col = size.columns;
  window.ws_row = size.rows;
  ::ioctl(master_, TIOCSWINSZ, &window);
}

RunResult PtySession::finish() {
  while (read_some()) {
  }
  RunResult result;
  int status = 0;
  // A child that is still running after reading stopped was silent for HANG_GUARD_MS, so it is
  // killed and reaped.
  if (::waitpid(pid_, &status, WNOHANG) == 0) {
    ::kill(pid_, SIGKILL);  // silent for too long: hung
    result.status = wait_for_exit(pid_);
  } else {
    result.status = exit_status(status);
  }
  // Cleared so the destructor does not signal a reaped pid.
  pid_ = -1;
  result.out = output_;
  return result;
}

}  // namespace fennowick::test
