#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

#include "platform/dir_handle.hpp"
#include "platform/file_io_posix.hpp"

namespace fennowick::platform {
namespace {

using file_io::last_error;
using file_io::stamp_of;

int fd_of(const DirHandle& dir) {
  return static_cast<int>(dir.native());
}

// The *at calls take a C string; names are short.
std::string c_name(std::string_view name) {
  return std::string(name);
}

FileId id_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

EntryKind kind_of(mode_t mode) {
  if (S_ISLNK(mode)) return EntryKind::link;
  if (S_ISDIR(mode)) return EntryKind::directory;
  if (S_ISREG(mode)) return EntryKind::file;
  return EntryKind::other;
}

// Directories are opened for the *at calls only: O_PATH needs no read permission and cannot
// be used to read or write anything through it.
constexpr int DIR_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Whether the walk is forced, for kernels without openat2 and the tests of that path.
bool walk_forced() {
  static const bool forced = [] {
    const char* value = std::getenv("FENNOWICK_GATE_WALK");
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
  }();
  return forced;
}

}  // namespace

void DirHandle::close() {
  if (handle_ == -1) return;
  ::close(static_cast<int>(handle_));
  handle_ = -1;
}

std::error_code open_dir(const std::filesystem::path& p, DirHandle& out, FileId& id) {
  const int fd = ::open(p.c_str(), DIR_FLAGS);
  if (fd < 0) return last_error();
  out.reset(fd);
  return dir_id(out, id);
}

std::error_code dir_id(const DirHandle& dir, FileId& id) {
  struct stat info {};
  if (::fstat(fd_of(dir), &info) != 0) return last_error();
  id = id_of(info);
  return {};
}

std::error_code stat_at(const DirHandle& dir, std::string_view name, EntryInfo& out) {
  struct stat info {};
  if (::fstatat(fd_of(dir), c_name(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    out = {};
    if (errno == ENOENT) return {};
    return last_error();
  }
  out.kind = kind_of(info.st_mode);
  out.id = id_of(info);
  out.permissions = static_cast<std::filesystem::perms>(info.st_mode & 07777);
  out.stamp = stamp_of(info);
  return {};
}

std::error_code open_dir_at(const DirHandle& dir, std::string_view name, DirHandle& out) {
  const int fd = ::openat(fd_of(dir), c_name(name).c_str(), DIR_FLAGS | O_NOFOLLOW);
  if (fd < 0) return last_error();
  out.reset(fd);
  return {};
}

std::error_code open_dir_beneath(const DirHandle& root, std::string_view relative, DirHandle& out) {
#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
  static bool missing = false;
  if (walk_forced() || missing) return std::make_error_code(std::errc::not_supported);
  open_how how{};
  how.flags = DIR_FLAGS;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
  const std::string text(relative);
  const long fd = ::syscall(SYS_openat2, fd_of(root), text.c_str(), &how, sizeof how);
  if (fd < 0) {
    // Kernels before 5.6, and sandboxes that filter the call.
    if (errno == ENOSYS || errno == EPERM) {
      missing = true;
      return std::make_error_code(std::errc::not_supported);
    }
    return last_error();
  }
  out.reset(fd);
  return {};
#else
  (void)root;
  (void)relative;
  (void)out;
  (void)walk_forced;
  return std::make_error_code(std::errc::not_supported);
#endif
}

std::error_code read_link_at(const DirHandle& dir, std::string_view name, std::string& out) {
  std::string buffer(256, '\0');
  while (true) {
    const ssize_t got =
        ::readlinkat(fd_of(dir), c_name(name).c_str(), buffer.data(), buffer.size());
    if (got < 0) return last_error();
    if (static_cast<std::size_t>(got) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(got));
      out = std::move(buffer);
      return {};
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::error_code make_dir_at(const DirHandle& dir, std::string_view name) {
  if (::mkdirat(fd_of(dir), c_name(name).c_str(), 0777) != 0) return last_error();
  return {};
}

std::error_code create_file_at(const DirHandle& dir, std::string_view name, std::string_view bytes,
                               std::filesystem::perms mode, FlushFile flush, FileStamp* stamp) {
  const bool given = mode != std::filesystem::perms::unknown;
  const int fd =
      ::openat(fd_of(dir), c_name(name).c_str(),
               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, given ? 0600 : 0666);
  if (fd < 0) return last_error();
  // The mask does not apply to an explicit change: the old file's bits come back exactly.
  if (given && ::fchmod(fd, static_cast<mode_t>(mode) & 07777) != 0) {
    const std::error_code error = last_error();
    ::close(fd);
    return error;
  }
  return file_io::fill_new_file(fd, bytes, flush, stamp);
}

std::error_code read_file_at(const DirHandle& dir, std::string_view name, std::string& bytes,
                             FileStamp* stamp) {
  // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer.
  const int fd =
      ::openat(fd_of(dir), c_name(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return last_error();
  return file_io::read_whole(fd, bytes, stamp);
}

namespace {

// rename without replacing where renameat2 cannot: a hard link takes the new name only where
// none is (the system checks that in the same step), then the old name goes.
std::error_code link_then_unlink(int from_fd, const char* from, int to_fd, const char* to) {
  if (::linkat(from_fd, from, to_fd, to, 0) != 0) return last_error();
  if (::unlinkat(from_fd, from, 0) != 0) return last_error();
  return {};
}

}  // namespace

std::error_code rename_at(const DirHandle& from_dir, std::string_view from, const DirHandle& to_dir,
                          std::string_view to, Replace replace) {
  const std::string from_name = c_name(from);
  const std::string to_name = c_name(to);
  if (replace == Replace::yes) {
    if (::renameat(fd_of(from_dir), from_name.c_str(), fd_of(to_dir), to_name.c_str()) != 0)
      return last_error();
    return {};
  }
#if defined(SYS_renameat2) && defined(RENAME_NOREPLACE)
  if (::syscall(SYS_renameat2, fd_of(from_dir), from_name.c_str(), fd_of(to_dir), to_name.c_str(),
                RENAME_NOREPLACE) == 0)
    return {};
  // File systems that cannot do it in one step (some network ones) say so.
  if (errno != EINVAL && errno != ENOSYS && errno != EPERM) return last_error();
#endif
  return link_then_unlink(fd_of(from_dir), from_name.c_str(), fd_of(to_dir), to_name.c_str());
}

std::error_code unlink_at(const DirHandle& dir, std::string_view name) {
  if (::unlinkat(fd_of(dir), c_name(name).c_str(), 0) != 0) return last_error();
  return {};
}

std::error_code remove_dir_at(const DirHandle& dir, std::string_view name) {
  if (::unlinkat(fd_of(dir), c_name(name).c_str(), AT_REMOVEDIR) != 0) return last_error();
  return {};
}

std::error_code create_link_at(const DirHandle& dir, std::string_view name,
                               const std::filesystem::path& target, LinkTo /*kind*/) {
  // POSIX links carry no file/directory distinction.
  if (::symlinkat(target.c_str(), fd_of(dir), c_name(name).c_str()) != 0) return last_error();
  return {};
}

std::error_code flush_at(const DirHandle& dir, std::string_view one_file) {
  // An O_PATH descriptor cannot be flushed: the file system or the file is opened for it.
  const int fd = one_file.empty() ? ::openat(fd_of(dir), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                  : ::openat(fd_of(dir), c_name(one_file).c_str(),
                                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return last_error();
  std::error_code error;
  if ((one_file.empty() ? ::syncfs(fd) : ::fdatasync(fd)) != 0) error = last_error();
  ::close(fd);
  return error;
}

}  // namespace fennowick::platform
