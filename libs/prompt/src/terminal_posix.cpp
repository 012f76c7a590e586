#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <prompt/error.hpp>

#include <atomic>
#include <cerrno>

#include "terminal.hpp"

namespace prompt::terminal {
namespace {

// What a signal handler must undo; only async-signal-safe state.
struct Restore {
  termios saved{};
  std::atomic<bool> raw{false};
  std::atomic<bool> cursor_hidden{false};
};

Restore& restore_state() {
  static Restore state;
  return state;
}

constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous_actions[3];
std::atomic<int> handler_users{0};

void undo_terminal_changes() {
  Restore& r = restore_state();
  if (r.cursor_hidden.exchange(false)) {
    static constexpr char show[] = "\x1b[?25h";
    [[maybe_unused]] auto n = ::write(STDERR_FILENO, show, sizeof show - 1);
  }
  if (r.raw.exchange(false)) ::tcsetattr(STDIN_FILENO, TCSANOW, &r.saved);
}

extern "C" void on_fatal_signal(int signo) {
  undo_terminal_changes();
  ::signal(signo, SIG_DFL);
  ::raise(signo);
}

// The handlers stay installed while any raw mode or hidden cursor is alive.
void acquire_handlers() {
  if (handler_users.fetch_add(1) != 0) return;
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i)
    ::sigaction(handled_signals[i], &action, &previous_actions[i]);
}

void release_handlers() {
  if (handler_users.fetch_sub(1) != 1) return;
  for (int i = 0; i < 3; ++i)
    ::sigaction(handled_signals[i], &previous_actions[i], nullptr);
}

}  // namespace

bool stdin_is_terminal() {
  return ::isatty(STDIN_FILENO) == 1;
}

bool stderr_is_terminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

std::size_t columns() {
  int fd = ::open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return 0;
  winsize size{};
  int rc = ::ioctl(fd, TIOCGWINSZ, &size);
  ::close(fd);
  return rc == 0 ? size.ws_col : 0;
}

void write_stderr(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

ReadStatus read_byte(unsigned char& out, int timeout_ms) {
  for (;;) {
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    int ready = ::poll(&pfd, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return ReadStatus::end;
    if (ready == 0) return ReadStatus::timeout;
    ssize_t n = ::read(STDIN_FILENO, &out, 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 1 ? ReadStatus::byte : ReadStatus::end;
  }
}

RawMode::RawMode() {
  Restore& r = restore_state();
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0)
    throw Error("cannot prompt: standard input is not a terminal");
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  r.saved = saved;
  acquire_handlers();
  r.raw = true;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

RawMode::~RawMode() {
  Restore& r = restore_state();
  // Keys typed ahead stay queued for whatever reads next.
  if (r.raw.exchange(false)) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &r.saved);
  release_handlers();
}

CursorRestore::CursorRestore() {
  acquire_handlers();
  restore_state().cursor_hidden = true;
}

CursorRestore::~CursorRestore() {
  restore_state().cursor_hidden = false;
  release_handlers();
}

}  // namespace prompt::terminal
