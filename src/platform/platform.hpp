// Operating-system services the program needs beyond the standard library.
// One implementation per platform: platform_posix.cpp and platform_windows.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fennowick::platform {

/// Readies the standard streams before anything is written: on Windows they become binary (no
/// CRLF) and a console shows UTF-8, its previous output code page coming back when the program
/// ends (at exit or by Ctrl-C, Ctrl-Break or closing the window); POSIX streams are that
/// already.
void prepare_standard_streams();

/// The process's arguments as UTF-8, the program's name first: `argv` itself on POSIX, the
/// wide command line on Windows (whose narrow `argv` is in the ANSI code page).
std::vector<std::string> command_line(int argc, const char* const* argv);

/// Makes a write to a pipe whose reader has gone fail with EPIPE instead of ending the process
/// with a signal, so the program can end such a run in its own way.
void report_broken_pipes_as_errors();

/// The value of an environment variable, absent when it is not set.
std::optional<std::string> env_var(std::string_view name);

/// The user's per-user configuration folder ($XDG_CONFIG_HOME when it is
/// absolute, else $HOME/.config); absent when neither can be found.
std::optional<std::filesystem::path> user_config_dir();

/// Whether the file system refuses the names Windows reserves (`CON`, `nul.md`, a name ending in
/// a dot or a space): true on Windows.
bool refuses_windows_names();

/// Columns of the terminal window, read from the controlling terminal itself (/dev/tty) so
/// that redirected output does not matter; absent when there is none or it cannot be queried.
std::optional<std::size_t> terminal_columns();

/// What tells one state of a file from another: which file it is, its size, and the times of
/// its last change of content and of any change (nanoseconds since 1970, as precise as the file
/// system keeps them).
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

/// The stamp of the file `p` (links followed); absent when nothing is there (a dangling link
/// included). Any other failure is the system error in `error`.
std::optional<FileStamp> file_stamp(const std::filesystem::path& p, std::error_code& error);

/// The error of a file operation that only regular files take, met with a device, a pipe or
/// a socket: "not a regular file".
inline std::error_code not_regular_file_error() {
  class Category : public std::error_category {
   public:
    const char* name() const noexcept override { return "fennowick.file"; }
    std::string message(int) const override { return "not a regular file"; }
  };
  static const Category category;
  return {1, category};
}

/// Whether `create_new_file` flushes the file's bytes to the disk before it returns.
enum class FlushFile { yes, no };

/// Creates the file `p`, which must not exist yet (permission bits from the process's mask),
/// writes all of `bytes` and, unless told not to, flushes them to the disk; `stamp`, when given,
/// receives the new file's stamp. Returns the system error of the first step that fails (a
/// partly written file is left for the caller to remove), else no error.
std::error_code create_new_file(const std::filesystem::path& p, std::string_view bytes,
                                FlushFile flush = FlushFile::yes, FileStamp* stamp = nullptr);

/// Appends all of `bytes` to the file `p`, creating it when missing; nothing is flushed.
/// Returns the system error of the first step that fails, else no error.
std::error_code append_file(const std::filesystem::path& p, std::string_view bytes);

/// The whole content of the file `p` (links followed) into `bytes`, and into `stamp`, when
/// given, its stamp from before the read. Returns the system error of the step that fails,
/// "Is a directory" for a directory, `not_regular_file_error` for anything else that is no
/// regular file (which is not read from), else no error.
std::error_code read_file(const std::filesystem::path& p, std::string& bytes,
                          FileStamp* stamp = nullptr);

/// The identity of the file system that holds `p` (which must exist); the system error when
/// it cannot be read.
std::uint64_t file_system_id(const std::filesystem::path& p, std::error_code& error);

/// Flushes the content of the file `p` to the disk. Returns the system error, else no error.
std::error_code flush_file(const std::filesystem::path& p);

/// Flushes everything written to the file system that holds `p` (which must exist) to the
/// disk. Returns the system error, else no error.
std::error_code flush_file_system(const std::filesystem::path& p);

/// Deletes the directory entry `p` when it is not a directory: a symbolic link itself, never
/// what it points to. Returns the system error, else no error.
std::error_code unlink_file(const std::filesystem::path& p);

/// Renames `from` over `to`, replacing what is there: a file, or a link itself, never what it
/// points to (on Windows a link to a folder too, which the system cannot rename over, so it is
/// moved aside for the moment of the rename and put back when the rename fails). A folder at
/// `to` is left alone ("Is a directory"). Returns the system error, else no error.
std::error_code replace_entry(const std::filesystem::path& from, const std::filesystem::path& to);

/// Deletes `p` when it is an empty directory. Returns the system error, else no error.
std::error_code remove_empty_dir(const std::filesystem::path& p);

/// Whether `lock_file` waits while another holder has the lock.
enum class LockWait { yes, no };

/// An exclusive lock on a file, held until it is released or dropped. The system releases it
/// when the process ends, however it ends, so a lock is never left behind by a crash.
class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  FileLock& operator=(FileLock&& other) noexcept {
    if (this != &other) {
      release();
      handle_ = other.handle_;
      other.handle_ = -1;
    }
    return *this;
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  /// Releases the lock.
  ~FileLock() { release(); }

  /// Whether the lock is held.
  bool held() const { return handle_ != -1; }

  /// Releases the lock now; nothing when none is held.
  void release();

 private:
  friend std::error_code lock_file(const std::filesystem::path& p, LockWait wait, FileLock& lock);
  /// The open file that carries the lock; -1 when none is held.
  std::intptr_t handle_ = -1;
};

/// Takes the exclusive lock on the file `p` into `lock`, creating the file when missing. Any
/// other holder counts, another lock of this same process included: with `LockWait::no` the
/// lock is then left unheld at once, with `LockWait::yes` the call waits until the holder lets
/// go. Returns the system error when the file cannot be opened or locked, else no error.
std::error_code lock_file(const std::filesystem::path& p, LockWait wait, FileLock& lock);

/// From now on an interrupt (Ctrl-C) or a request to terminate makes `clean_up` run on a thread
/// of its own, after which the process ends as that request would have ended it (a shell then
/// reports status 130 or 143). A second request while `clean_up` runs ends the process at once.
/// A request the process was started to ignore stays ignored. Only the first call counts.
void clean_up_on_stop(void (*clean_up)());

/// What a directory entry is in itself: a link is never followed.
enum class EntryKind { missing, file, directory, link, other };

/// The kind of the entry `p` (on Windows every reparse point, a junction included, is a link);
/// `missing` when nothing is there. Sets `error` when the entry cannot be read.
EntryKind entry_kind(const std::filesystem::path& p, std::error_code& error);

/// An entry's kind with its permission bits (on Windows, from the read-only attribute: every
/// write bit off when it is set, all bits on when not).
struct EntryStatus {
  EntryKind kind = EntryKind::missing;
  std::filesystem::perms permissions = std::filesystem::perms::unknown;
};

/// `entry_kind` with the entry's permission bits, from the same one look.
EntryStatus entry_status(const std::filesystem::path& p, std::error_code& error);

/// `entry_kind` of an entry a directory listing gave; where the listing already tells the
/// kind, the entry is not looked at again.
EntryKind listed_kind(const std::filesystem::directory_entry& entry, std::error_code& error);

/// The path the link `p` holds, as written in it. Sets `error` when `p` is no link.
std::filesystem::path read_link(const std::filesystem::path& p, std::error_code& error);

/// What a new link points to: Windows makes links to files and to folders differently.
enum class LinkTo { file, directory };

/// Creates the symbolic link `link` holding `target`. On Windows without the privilege to
/// create links (developer mode off, no administrator), the error says so. Returns the system
/// error, else no error.
std::error_code create_link(const std::filesystem::path& target, const std::filesystem::path& link,
                            LinkTo kind);

/// Whether this process may create symbolic links: the error `create_link` gives for want of
/// the privilege, found on Windows by making one link in the folder for temporary files and
/// removing it again; else no error (also when that test cannot be made). POSIX has no such
/// privilege: always no error.
std::error_code link_privilege();

/// Removes `p` and, when it is a folder, everything in it. A link, at `p` or below it, is
/// removed itself and never followed, so nothing outside `p` is touched. Nothing at `p` is no
/// error. Returns the system error of the first removal that fails, else no error.
std::error_code remove_tree(const std::filesystem::path& p);

/// `p` absolute, with every link on its way resolved, as far as it exists; the rest is kept as
/// written. Sets `error` when a part that exists cannot be resolved.
std::filesystem::path resolve_links(const std::filesystem::path& p, std::error_code& error);

}  // namespace fennowick::platform
