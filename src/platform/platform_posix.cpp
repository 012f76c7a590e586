#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/file_io_posix.hpp"
#include "platform/platform.hpp"

namespace fennowick::platform {
using file_io::last_error;
using file_io::stamp_of;
using file_io::write_all;

void prepare_standard_streams() {}

std::vector<std::string> command_line(int argc, const char* const* argv) {
  return {argv, argv + argc};
}

void report_broken_pipes_as_errors() {
  std::signal(SIGPIPE, SIG_IGN);
}

std::optional<std::string> env_var(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> user_config_dir() {
  if (auto xdg = env_var("XDG_CONFIG_HOME"); xdg && !xdg->empty()) {
    std::filesystem::path path(*xdg);
    if (path.is_absolute()) return path;
  }
  if (auto home = env_var("HOME"); home && !home->empty()) {
    return std::filesystem::path(*home) / ".config";
  }
  return std::nullopt;
}

bool refuses_windows_names() {
  return false;
}

std::optional<std::size_t> terminal_columns() {
  const int fd = ::open("/dev/tty", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  winsize size{};
  const bool known = ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0;
  ::close(fd);
  if (!known) return std::nullopt;
  return static_cast<std::size_t>(size.ws_col);
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& p, std::error_code& error) {
  error.clear();
  struct stat info {};
  if (::stat(p.c_str(), &info) == 0) return stamp_of(info);
  if (errno != ENOENT && errno != ENOTDIR) error = last_error();
  return std::nullopt;
}

std::error_code create_new_file(const std::filesystem::path& p, std::string_view bytes,
                                FlushFile flush, FileStamp* stamp) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return last_error();
  return file_io::fill_new_file(fd, bytes, flush, stamp);
}

std::error_code append_file(const std::filesystem::path& p, std::string_view bytes) {
  // A journal of the program's own: never appended to through a link.
  const int fd =
      ::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return last_error();
  std::error_code error = write_all(fd, bytes);
  if (::close(fd) != 0 && !error) error = last_error();
  return error;
}

std::error_code read_file(const std::filesystem::path& p, std::string& bytes, FileStamp* stamp) {
  // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer; it is refused
  // with devices before anything is read from it.
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return last_error();
  return file_io::read_whole(fd, bytes, stamp);
}

std::uint64_t file_system_id(const std::filesystem::path& p, std::error_code& error) {
  struct stat info {};
  if (::stat(p.c_str(), &info) != 0) {
    error = last_error();
    return 0;
  }
  error.clear();
  return static_cast<std::uint64_t>(info.st_dev);
}

namespace {

// Opens `p` to hand it to one of the system's flush calls.
std::error_code flush_with(const std::filesystem::path& p, int (*flush)(int)) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return last_error();
  std::error_code error;
  if (flush(fd) != 0) error = last_error();
  ::close(fd);
  return error;
}

}  // namespace

std::error_code flush_file(const std::filesystem::path& p) {
  return flush_with(p, ::fdatasync);
}

std::error_code flush_file_system(const std::filesystem::path& p) {
  return flush_with(p, ::syncfs);
}

std::error_code unlink_file(const std::filesystem::path& p) {
  if (::unlink(p.c_str()) != 0) return last_error();
  return {};
}

std::error_code replace_entry(const std::filesystem::path& from, const std::filesystem::path& to) {
  // rename(2) replaces a link itself and refuses to put a file in a folder's place.
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

std::error_code remove_empty_dir(const std::filesystem::path& p) {
  if (::rmdir(p.c_str()) != 0) return last_error();
  return {};
}

void FileLock::release() {
  if (handle_ == -1) return;
  // Closing the file drops its lock.
  ::close(static_cast<int>(handle_));
  handle_ = -1;
}

std::error_code lock_file(const std::filesystem::path& p, LockWait wait, FileLock& lock) {
  lock.release();
  // The lock is the program's own file: a link there is not followed to whatever it names.
  const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return last_error();
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const std::error_code error = S_ISREG(info.st_mode) ? last_error() : not_regular_file_error();
    ::close(fd);
    return error;
  }
  // flock belongs to this open file, so another open of the same file, in this process or
  // another, has to wait for it; the system drops it when the file is closed at the end.
  const int operation = wait == LockWait::yes ? LOCK_EX : LOCK_EX | LOCK_NB;
  int result = 0;
  while ((result = ::flock(fd, operation)) != 0 && errno == EINTR) {
  }
  if (result != 0) {
    const std::error_code error = last_error();
    ::close(fd);
    if (error == std::errc::operation_would_block) return {};
    return error;
  }
  lock.handle_ = fd;
  return {};
}

namespace {

// A signal handler may do next to nothing: it only passes the signal's number down a pipe to
// the thread that cleans up, which may call anything.
int stop_pipe[2] = {-1, -1};
void (*stop_clean_up)() = nullptr;
std::atomic<bool> stop_requested{false};

// Ends the process as `signal` does by default.
[[noreturn]] void end_by(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

extern "C" void on_stop_signal(int signal) {
  if (stop_requested.exchange(true)) end_by(signal);
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const auto written = ::write(stop_pipe[1], &byte, 1);
  errno = saved_errno;
}

void clean_up_then_stop() {
  unsigned char byte = 0;
  while (::read(stop_pipe[0], &byte, 1) != 1) {
  }
  stop_clean_up();
  end_by(byte);
}

}  // namespace

void clean_up_on_stop(void (*clean_up)()) {
  static std::once_flag once;
  std::call_once(once, [&] {
    if (::pipe2(stop_pipe, O_CLOEXEC) != 0) return;
    stop_clean_up = clean_up;
    std::thread(clean_up_then_stop).detach();
    for (const int signal : {SIGINT, SIGTERM}) {
      struct sigaction previous {};
      ::sigaction(signal, nullptr, &previous);
      if (previous.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = on_stop_signal;
      sigemptyset(&action.sa_mask);
      // Calls the signal comes in the middle of go on as if nothing had happened.
      action.sa_flags = SA_RESTART;
      ::sigaction(signal, &action, nullptr);
    }
  });
}

namespace {

EntryKind kind_of(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::none:
    case std::filesystem::file_type::not_found:
      return EntryKind::missing;
    case std::filesystem::file_type::symlink:
      return EntryKind::link;
    case std::filesystem::file_type::directory:
      return EntryKind::directory;
    case std::filesystem::file_type::regular:
      return EntryKind::file;
    default:
      return EntryKind::other;
  }
}

}  // namespace

EntryStatus entry_status(const std::filesystem::path& p, std::error_code& error) {
  const auto status = std::filesystem::symlink_status(p, error);
  if (error == std::errc::no_such_file_or_directory) error.clear();
  if (error) return {};
  return {kind_of(status.type()), status.permissions()};
}

EntryKind entry_kind(const std::filesystem::path& p, std::error_code& error) {
  return entry_status(p, error).kind;
}

EntryKind listed_kind(const std::filesystem::directory_entry& entry, std::error_code& error) {
  error.clear();
  // The tests read the type the listing gave; only an entry it gave none for is looked at.
  std::error_code ec;
  if (entry.is_symlink(ec)) return EntryKind::link;
  if (!ec && entry.is_directory(ec)) return EntryKind::directory;
  if (!ec && entry.is_regular_file(ec)) return EntryKind::file;
  if (!ec) return EntryKind::other;
  return entry_kind(entry.path(), error);
}

std::filesystem::path read_link(const std::filesystem::path& p, std::error_code& error) {
  return std::filesystem::read_symlink(p, error);
}

std::error_code create_link(const std::filesystem::path& target, const std::filesystem::path& link,
                            LinkTo /*kind*/) {
  // POSIX links carry no file/directory distinction: one call serves both.
  std::error_code error;
  std::filesystem::create_symlink(target, link, error);
  return error;
}

std::error_code link_privilege() {
  return {};
}

std::error_code remove_tree(const std::filesystem::path& p) {
  // The standard library's own removal never follows a link here.
  std::error_code error;
  std::filesystem::remove_all(p, error);
  return error;
}

std::filesystem::path resolve_links(const std::filesystem::path& p, std::error_code& error) {
  return std::filesystem::weakly_canonical(p, error);
}

}  // namespace fennowick::platform
