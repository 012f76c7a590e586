#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <prompt/error.hpp>

#include "interrupt_text.hpp"
#include "terminal.hpp"

namespace prompt::terminal {
namespace {

constexpr char paste_on[] = "\x1b[?2004h";
constexpr char paste_off[] = "\x1b[?2004l";
constexpr char cursor_show[] = "\x1b[?25h";
constexpr char cursor_hide[] = "\x1b[?25l";

// What the signal handlers undo and set again; only async-signal-safe state.
struct State {
  termios saved{};   // the mode before the kit changed it
  termios active{};  // the mode the kit set
  std::atomic<bool> mode_set{false};
  std::atomic<bool> cursor_hidden{false};
  std::atomic<bool> paste{false};
  std::atomic<std::uint64_t> stops{0};
  std::atomic<bool> stopping{false};  // a stop on_stop counted, not yet continued
  std::atomic<bool> line_interrupted{false};
  // Self-pipe: the resize and continue handlers wake a waiting read through it.
  int wake_read = -1;
  int wake_write = -1;
  InterruptText interrupt_text;
};

State& state() {
  static State instance;
  return instance;
}

void put(const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(STDERR_FILENO, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

template <std::size_t N>
void put(const char (&text)[N]) {
  put(text, N - 1);
}

// Gives the terminal back as the kit found it; the flags stay, so redo() can set it again.
void undo() {
  State& s = state();
  if (s.paste) put(paste_off);
  if (s.cursor_hidden) put(cursor_show);
  if (s.mode_set) ::tcsetattr(STDIN_FILENO, TCSANOW, &s.saved);
}

void redo() {
  State& s = state();
  if (s.mode_set) ::tcsetattr(STDIN_FILENO, TCSANOW, &s.active);
  if (s.cursor_hidden) put(cursor_hide);
  if (s.paste) put(paste_on);
}

void wake() {
  const int fd = state().wake_write;
  if (fd < 0) return;
  const char byte = 1;
  [[maybe_unused]] auto n = ::write(fd, &byte, 1);
}

void drain_wake() {
  const int fd = state().wake_read;
  if (fd < 0) return;
  char buffer[64];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
}

extern "C" void on_fatal_signal(int signo) {
  State& s = state();
  const std::string_view text = s.interrupt_text.get();
  if (signo == SIGINT && !text.empty()) put(text.data(), text.size());
  undo();
  ::signal(signo, SIG_DFL);
  ::raise(signo);
}

void install(int signo, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = signo == SIGWINCH || signo == SIGCONT ? SA_RESTART : 0;
  ::sigaction(signo, &action, previous);
}

// Whether a stop would stop the program: the system discards it for a process group whose
// parent is no job-control shell (no parent in the same session and another group).
bool can_stop() {
  const pid_t parent = ::getppid();
  return ::getsid(parent) == ::getsid(0) && ::getpgid(parent) != ::getpgrp();
}

// Stops with the terminal as the kit found it; on_continue sets the kit's modes again.
extern "C" void on_stop(int) {
  if (!can_stop()) return;
  const int saved_errno = errno;
  State& s = state();
  s.stopping = true;
  ++s.stops;
  undo();
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  install(SIGTSTP, on_stop, nullptr);
  errno = saved_errno;
}

extern "C" void on_continue(int) {
  const int saved_errno = errno;
  State& s = state();
  redo();
  if (!s.stopping.exchange(false)) ++s.stops;  // stopped by SIGSTOP, which no handler sees
  wake();
  errno = saved_errno;
}

extern "C" void on_resize(int) {
  const int saved_errno = errno;
  wake();
  errno = saved_errno;
}

struct Handler {
  int signo;
  void (*handler)(int);
};

constexpr Handler handlers[] = {
    {SIGINT, on_fatal_signal}, {SIGTERM, on_fatal_signal}, {SIGHUP, on_fatal_signal},
    {SIGTSTP, on_stop},        {SIGCONT, on_continue},     {SIGWINCH, on_resize},
};
constexpr std::size_t handler_count = sizeof handlers / sizeof handlers[0];
struct sigaction previous_actions[handler_count];
std::atomic<int> handler_users{0};

void open_wake_pipe() {
  State& s = state();
  if (s.wake_read >= 0) return;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  s.wake_read = fds[0];
  s.wake_write = fds[1];
}

// The handlers stay installed while any mode or hidden cursor of the kit is alive.
void acquire_handlers() {
  if (handler_users.fetch_add(1) != 0) return;
  open_wake_pipe();
  for (std::size_t i = 0; i < handler_count; ++i) {
    ::sigaction(handlers[i].signo, nullptr, &previous_actions[i]);
    // A program that ignores stops (no job control) keeps ignoring them.
    if (handlers[i].signo == SIGTSTP && previous_actions[i].sa_handler == SIG_IGN) continue;
    install(handlers[i].signo, handlers[i].handler, nullptr);
  }
}

void release_handlers() {
  if (handler_users.fetch_sub(1) != 1) return;
  for (std::size_t i = 0; i < handler_count; ++i)
    ::sigaction(handlers[i].signo, &previous_actions[i], nullptr);
}

// Changes the terminal mode to `mode`, remembering `saved` to come back to: `when` is TCSANOW
// to keep typed-ahead keys, TCSAFLUSH to drop them.
void set_mode(const termios& saved, const termios& mode, int when) {
  State& s = state();
  s.saved = saved;
  s.active = mode;
  acquire_handlers();
  s.mode_set = true;
  ::tcsetattr(STDIN_FILENO, when, &mode);
}

// Gives the saved mode back: `when` is TCSADRAIN to keep typed-ahead keys, TCSAFLUSH to drop.
void reset_mode(int when) {
  State& s = state();
  if (s.mode_set.exchange(false)) ::tcsetattr(STDIN_FILENO, when, &s.saved);
  release_handlers();
}

std::size_t window_size(unsigned short winsize::*field) {
  int fd = ::open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return 0;
  winsize size{};
  int rc = ::ioctl(fd, TIOCGWINSZ, &size);
  ::close(fd);
  return rc == 0 ? size.*field : 0;
}

extern "C" void on_line_interrupt(int) {
  const int saved_errno = errno;
  state().line_interrupted = true;
  wake();
  errno = saved_errno;
}

}  // namespace

bool stdin_is_terminal() {
  return ::isatty(STDIN_FILENO) == 1;
}

bool stderr_is_terminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

bool stdout_is_terminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

bool stdin_takes_keys() {
  return stdin_is_terminal();
}

std::size_t columns() {
  return window_size(&winsize::ws_col);
}

std::size_t rows() {
  return window_size(&winsize::ws_row);
}

void write_stderr(std::string_view bytes) {
  put(bytes.data(), bytes.size());
}

ReadStatus read_byte(unsigned char& out, int timeout_ms, Wake wake_mode) {
  const int wake_fd = state().wake_read;
  const nfds_t count = wake_mode == Wake::report && wake_fd >= 0 ? 2 : 1;
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    int ready = ::poll(fds, count, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return ReadStatus::end;
    if (ready == 0) return ReadStatus::timeout;
    if (count == 2 && (fds[1].revents & POLLIN)) {
      drain_wake();
      return ReadStatus::redraw;
    }
    ssize_t n = ::read(STDIN_FILENO, &out, 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 1 ? ReadStatus::byte : ReadStatus::end;
  }
}

std::uint64_t stop_count() {
  return state().stops;
}

RawMode::RawMode() {
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0)
    throw Error("cannot prompt: standard input is not a terminal");
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Keys typed before the question showed were not meant for it.
  set_mode(saved, raw, TCSAFLUSH);
  drain_wake();  // news from before this prompt is stale
  state().paste = true;
  put(paste_on);
}

RawMode::~RawMode() {
  if (state().paste.exchange(false)) put(paste_off);
  // Keys typed ahead stay queued for whatever reads next.
  reset_mode(TCSADRAIN);
}

QuietInput::QuietInput() {
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  quiet.c_cc[VMIN] = 1;
  quiet.c_cc[VTIME] = 0;
  set_mode(saved, quiet, TCSANOW);
  active_ = true;
}

QuietInput::~QuietInput() {
  if (active_) reset_mode(TCSAFLUSH);
}

CursorRestore::CursorRestore() {
  acquire_handlers();
  state().cursor_hidden = true;
}

CursorRestore::~CursorRestore() {
  state().cursor_hidden = false;
  release_handlers();
}

void set_interrupt_text(std::string_view bytes) {
  state().interrupt_text.set(bytes);
}

// The SIGINT action a LineReader replaced.
struct sigaction line_previous_action {};

LineReader::LineReader() {
  // Lines typed before the question showed were not meant for it.
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  open_wake_pipe();
  drain_wake();
  state().line_interrupted = false;
  struct sigaction action {};
  action.sa_handler = on_line_interrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, &line_previous_action);  // no SA_RESTART: a read returns at once
}

LineReader::~LineReader() {
  ::sigaction(SIGINT, &line_previous_action, nullptr);
}

LineStatus LineReader::read(std::string& out) {
  State& s = state();
  out.clear();
  for (;;) {
    // The handler's wake byte tells a Ctrl-C that came just before the wait began.
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {s.wake_read, POLLIN, 0}};
    const int ready = ::poll(fds, s.wake_read >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return LineStatus::end;
    if (s.wake_read >= 0 && (fds[1].revents & POLLIN)) drain_wake();
    if (s.line_interrupted) return LineStatus::interrupted;
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char c = 0;
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return LineStatus::end;
    if (c == '\n') return LineStatus::line;
    if (c != '\r') out.push_back(c);
  }
}

}  // namespace prompt::terminal
