/*
 * Implements PtyChild, which runs a prompt body in a child forked onto a pseudo-terminal while a
 * pipe carries the body's string result back to the parent. The parent writes key bytes to the
 * master side, appends everything the child writes to output_, and wait_for scans that buffer from
 * the end of its last match, reading more as needed. resize records where in output_ each size
 * change happened, so screen() can replay the output through a Screen that switches size at the
 * same points. finish drains the output, reaps the child and returns its result; the destructor
 * kills and reaps a child that is still running.
 */
#include "pty_child.hpp"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include <prompt/error.hpp>

#include "screen.hpp"

namespace {

// Only guards against a hung child; no test depends on how long anything takes.
constexpr int hang_guard_ms = 20000;

// Retries after EINTR and continues after partial writes; any other failure, or a write of zero
// bytes, stops quietly.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Runs in the forked child: it fixes the terminal, locale and colour variables so every prompt
// starts as an xterm with UTF-8 and no colour, and _exit skips the exit handlers and stdio
// flushing inherited from the parent.
[[noreturn]] void run_child(const std::function<std::string()>& body, int result_fd) {
  ::setenv("TERM", "xterm", 1);
  ::setenv("LANG", "C.UTF-8", 1);
  ::setenv("NO_COLOR", "1", 1);
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_CTYPE");
  ::unsetenv("CLICOLOR_FORCE");
  std::string result;
  try {
    result = body();
  } catch (const prompt::Aborted&) {
    result = "aborted";
  } catch (const std::exception& e) {
    result = std::string("error: ") + e.what();
  }
  write_all(result_fd, result);
  ::_exit(0);
}

}  // namespace

PtyChild::PtyChild(std::function<std::string()> body, std::size_t rows) : rows_(rows) {
  int pipe_fds[2];
  // The pipe is made before the fork so both processes hold its ends.
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  winsize size{};
  size.ws_col = columns;
  size.ws_row = static_cast<unsigned short>(rows);
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    ::close(pipe_fds[0]);
    run_child(body, pipe_fds[1]);
  }
  ::close(pipe_fds[1]);
  result_fd_ = pipe_fds[0];
}

PtyChild::~PtyChild() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (result_fd_ >= 0) ::close(result_fd_);
}

bool PtyChild::read_some() {
  pollfd pfd{master_, POLLIN, 0};
  // The poll timeout only catches a hung child; it turns the hang into a test error.
  if (::poll(&pfd, 1, hang_guard_ms) <= 0) throw std::runtime_error("child wrote nothing");
  char buffer[4096];
  ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;  // EIO: the child's side is closed
  output_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

void PtyChild::wait_for(std::string_view text) {
  for (;;) {
    std::size_t at = output_.find(text, matched_);
    // Moving matched_ past the hit makes consecutive waits find text in order.
    if (at != std::string::npos) {
      matched_ = at + text.size();
      return;
    }
    if (!read_some())
      throw std::runtime_error("output ended before \"" + std::string(text) + "\":\n" + output_);
  }
}

void PtyChild::type(std::string_view keys) {
  write_all(master_, keys);
}

void PtyChild::signal(int signo) {
  ::kill(pid_, signo);
}

void PtyChild::resize(std::size_t new_columns, std::size_t rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(new_columns);
  size.ws_row = static_cast<unsigned short>(rows);
  // What the child drew before the resize was drawn at the old width.
  for (pollfd pfd{master_, POLLIN, 0}; ::poll(&pfd, 1, 0) > 0 && read_some();) {
  }
  resizes_.push_back({output_.size(), new_columns, rows});
  ::ioctl(master_, TIOCSWINSZ, &size);
}

// Returns true only when the child is stopped; if it ended instead, its status is kept and pid_
// cleared so it is not waited for again.
bool PtyChild::wait_stopped() {
  int status = 0;
  if (::waitpid(pid_, &status, WUNTRACED) != pid_) return false;
  if (WIFSTOPPED(status)) return true;
  status_ = status;
  pid_ = -1;
  return false;
}

std::string PtyChild::finish() {
  // Reads until the child's side closes, then reaps it, then collects the result the child wrote
  // to the pipe.
  while (read_some()) {
  }
  ::waitpid(pid_, &status_, 0);
  pid_ = -1;
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(result_fd_, buffer, sizeof buffer)) > 0;)
    result.append(buffer, static_cast<std::size_t>(n));
  return result;
}

std::string PtyChild::screen() const {
  Screen s(columns, rows_);
  std::size_t fed = 0;
  for (const Resize& resize : resizes_) {
    s.feed(std::string_view(output_).substr(fed, resize.at - fed));
    s.resize(resize.columns, resize.rows);
    fed = resize.at;
  }
  s.feed(std::string_view(output_).substr(fed));
  return s.text();
}

bool PtyChild::terminal_restored() const {
  termios mode{};
  // On a pseudo-terminal the master reports the mode of the terminal the child used; echo, line
  // editing and signal keys must all be on.
  if (::tcgetattr(master_, &mode) != 0) return false;
  return (mode.c_lflag & ECHO) && (mode.c_lflag & ICANON) && (mode.c_lflag & ISIG);
}
