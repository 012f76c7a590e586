/*
 * Supplies the parser's operating-system calls on POSIX: the environment lookup through getenv,
 * and whole-file reads through open and read that turn failures into ReadError.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dotenv/error.hpp"
#include "system.hpp"

namespace dotenv::detail {
namespace {

[[noreturn]] void fail(const std::filesystem::path& path, int error) {
  throw ReadError("cannot read '" + path.string() + "': " + std::strerror(error));
}

}  // namespace

std::optional<std::string> environment_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string read_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(path, errno);
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried instead of being reported as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved before close, which may change it.
      int error = errno;
      ::close(fd);
      fail(path, error);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

}  // namespace dotenv::detail
