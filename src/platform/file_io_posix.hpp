// The steps of reading and writing an open file that the POSIX files of the platform layer
// share: errors from errno, stamps from a status, a whole write, a whole read of a regular file.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/platform.hpp"

namespace fennowick::platform::file_io {

/// The error the last failed system call left in errno.
inline std::error_code last_error() {
  return {errno, std::generic_category()};
}

inline std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

/// The stamp of a file whose status is `info`.
inline FileStamp stamp_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size), nanoseconds(info.st_mtim),
          nanoseconds(info.st_ctim)};
}

/// Writes all of `bytes` to `fd`, repeating after an interruption.
inline std::error_code write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return last_error();
    if (written == 0) return std::make_error_code(std::errc::no_space_on_device);
    done += static_cast<std::size_t>(written);
  }
  return {};
}

/// Writes all of `bytes` to the new file `fd`, flushes them to the disk unless told not to,
/// puts the file's stamp into `stamp` when given, and closes `fd`; the error of the first step
/// that fails, else no error.
inline std::error_code fill_new_file(int fd, std::string_view bytes, FlushFile flush,
                                     FileStamp* stamp) {
  std::error_code error = write_all(fd, bytes);
  if (!error && flush == FlushFile::yes && ::fdatasync(fd) != 0) error = last_error();
  struct stat info {};
  if (!error && stamp != nullptr) {
    if (::fstat(fd, &info) == 0) {
      *stamp = stamp_of(info);
    } else {
      error = last_error();
    }
  }
  if (::close(fd) != 0 && !error) error = last_error();
  return error;
}

/// The whole content of the open file `fd` into `bytes` (which it replaces), and its stamp from
/// before the read into `stamp` when given; closes `fd`. Anything but a regular file fails
/// without being read from: "Is a directory", or `not_regular_file_error`.
inline std::error_code read_whole(int fd, std::string& bytes, FileStamp* stamp) {
  std::error_code error;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = last_error();
  } else if (S_ISDIR(info.st_mode)) {
    error = std::make_error_code(std::errc::is_a_directory);
  } else if (!S_ISREG(info.st_mode)) {
    error = not_regular_file_error();
  } else {
    if (stamp != nullptr) *stamp = stamp_of(info);
    bytes.clear();
    // The size is a hint only: the file may grow or shrink while it is read.
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[65536];
    while (true) {
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error = last_error();
      if (got <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return error;
}

}  // namespace fennowick::platform::file_io
