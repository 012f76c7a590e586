#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/platform.hpp"

namespace fennowick::platform {

void prepare_standard_streams() {}

std::vector<std::string> command_line(int argc, const char* const* argv) {
  return {argv, argv + argc};
}

bool stdin_is_terminal() {
  return ::isatty(STDIN_FILENO) == 1;
}

bool stderr_is_terminal() {
  return ::isatty(STDERR_FILENO) == 1;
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

std::optional<std::size_t> terminal_columns() {
  const int fd = ::open("/dev/tty", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  winsize size{};
  const bool known = ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0;
  ::close(fd);
  if (!known) return std::nullopt;
  return static_cast<std::size_t>(size.ws_col);
}

std::error_code create_new_file(const std::filesystem::path& p, std::string_view bytes,
                                FlushFile flush) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return {errno, std::generic_category()};
  std::error_code error;
  std::size_t done = 0;
  while (!error && done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) error = {errno, std::generic_category()};
    if (written == 0) error = std::make_error_code(std::errc::no_space_on_device);
    if (written > 0) done += static_cast<std::size_t>(written);
  }
  if (!error && flush == FlushFile::yes && ::fsync(fd) != 0) {
    error = {errno, std::generic_category()};
  }
  if (::close(fd) != 0 && !error) error = {errno, std::generic_category()};
  return error;
}

std::error_code read_file(const std::filesystem::path& p, std::string& bytes) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {errno, std::generic_category()};
  std::error_code error;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = {errno, std::generic_category()};
  } else if (S_ISDIR(info.st_mode)) {
    error = std::make_error_code(std::errc::is_a_directory);
  } else {
    // The size is a hint only: the file may grow or shrink while it is read.
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[65536];
    while (true) {
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error = {errno, std::generic_category()};
      if (got <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return error;
}

std::uint64_t file_system_id(const std::filesystem::path& p, std::error_code& error) {
  struct stat info {};
  if (::stat(p.c_str(), &info) != 0) {
    error = {errno, std::generic_category()};
    return 0;
  }
  error.clear();
  return static_cast<std::uint64_t>(info.st_dev);
}

namespace {

// Opens `p` to hand it to one of the system's flush calls.
std::error_code flush_with(const std::filesystem::path& p, int (*flush)(int)) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {errno, std::generic_category()};
  std::error_code error;
  if (flush(fd) != 0) error = {errno, std::generic_category()};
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
  if (::unlink(p.c_str()) != 0) return {errno, std::generic_category()};
  return {};
}

std::error_code remove_empty_dir(const std::filesystem::path& p) {
  if (::rmdir(p.c_str()) != 0) return {errno, std::generic_category()};
  return {};
}

EntryKind entry_kind(const std::filesystem::path& p, std::error_code& error) {
  const auto status = std::filesystem::symlink_status(p, error);
  if (error == std::errc::no_such_file_or_directory) error.clear();
  if (error) return EntryKind::missing;
  switch (status.type()) {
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
