// File work relative to an open directory: every call names one entry of a directory the
// caller holds open, so nothing is resolved by path text again once the directory was checked.
// One implementation per platform: dir_handle_posix.cpp (descriptors and the *at calls) and
// dir_handle_windows.cpp (handles).
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/platform.hpp"

namespace fennowick::platform {

/// Which file an entry is, whatever path led to it: device and inode on POSIX, volume serial
/// number and file index on Windows.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;

  friend auto operator<=>(const FileId&, const FileId&) = default;
};

/// An open directory. Move-only; closed when dropped.
class DirHandle {
 public:
  DirHandle() = default;
  DirHandle(DirHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  DirHandle& operator=(DirHandle&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = other.handle_;
      other.handle_ = -1;
    }
    return *this;
  }
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  ~DirHandle() { close(); }

  /// Whether a directory is held.
  bool is_open() const { return handle_ != -1; }
  /// The system's descriptor or handle.
  std::intptr_t native() const { return handle_; }
  /// Takes over `native`, closing what was held.
  void reset(std::intptr_t native) {
    close();
    handle_ = native;
  }

 private:
  void close();
  std::intptr_t handle_ = -1;
};

/// What an entry of a directory is in itself (a link is not followed).
struct EntryInfo {
  EntryKind kind = EntryKind::missing;
  FileId id;
  std::filesystem::perms permissions = std::filesystem::perms::unknown;
  FileStamp stamp;
};

/// Opens the directory `p`, following links on the way (the caller chose that path), with its
/// identity in `id`. Returns the system error, else no error.
std::error_code open_dir(const std::filesystem::path& p, DirHandle& out, FileId& id);

/// The identity of the directory `dir` holds. Returns the system error, else no error.
std::error_code dir_id(const DirHandle& dir, FileId& id);

/// What the entry `name` of `dir` is, not following a link; `missing` (no error) when nothing
/// is there.
std::error_code stat_at(const DirHandle& dir, std::string_view name, EntryInfo& out);

/// Opens the directory `name` of `dir` without following a link there: a link fails with
/// "Too many levels of symbolic links", anything else that is no directory with "Not a
/// directory". Returns the system error, else no error.
std::error_code open_dir_at(const DirHandle& dir, std::string_view name, DirHandle& out);

/// Opens the directory at the relative path `relative` ("/"-separated, no "." or "..") beneath
/// `root` in one call, refusing any link on the way; `errc::not_supported` where the system
/// has no such call (Linux before 5.6, Windows), or when `FENNOWICK_GATE_WALK` is set to make
/// callers walk one component at a time. Returns the system error, else no error.
std::error_code open_dir_beneath(const DirHandle& root, std::string_view relative, DirHandle& out);

/// The text the link `name` of `dir` holds, as written in it.
std::error_code read_link_at(const DirHandle& dir, std::string_view name, std::string& out);

/// Creates the directory `name` in `dir`. Returns the system error ("File exists" too).
std::error_code make_dir_at(const DirHandle& dir, std::string_view name);

/// Creates the regular file `name` in `dir`, which must not exist yet (no link there is
/// followed), with the permission bits `mode` (the process's mask applies to the default),
/// writes all of `bytes` and, unless told not to, flushes them to the disk; `stamp`, when
/// given, receives the new file's stamp. A partly written file is left for the caller.
std::error_code create_file_at(const DirHandle& dir, std::string_view name, std::string_view bytes,
                               std::filesystem::perms mode, FlushFile flush, FileStamp* stamp);

/// The whole content of the regular file `name` of `dir`, not following a link there, and its
/// stamp from before the read; anything but a regular file fails ("Is a directory" for a
/// directory, `not_regular_file_error` for a device, a pipe or a socket) without being read
/// from.
std::error_code read_file_at(const DirHandle& dir, std::string_view name, std::string& bytes,
                             FileStamp* stamp);

/// Whether `rename_at` may replace what is at its destination.
enum class Replace { yes, no };

/// Renames the entry `from` of `from_dir` to `to` in `to_dir`: over whatever is there (a link
/// itself, never where it leads; never a folder) with `Replace::yes`, else only where nothing
/// is ("File exists" otherwise, checked by the system in the same step). Returns the system
/// error, else no error.
std::error_code rename_at(const DirHandle& from_dir, std::string_view from, const DirHandle& to_dir,
                          std::string_view to, Replace replace);

/// Deletes the entry `name` of `dir` when it is no directory (a link itself).
std::error_code unlink_at(const DirHandle& dir, std::string_view name);

/// Deletes the directory `name` of `dir` when it is empty.
std::error_code remove_dir_at(const DirHandle& dir, std::string_view name);

/// Creates the link `name` in `dir` holding `target` as written; on Windows `kind` tells a
/// link to a folder from one to a file.
std::error_code create_link_at(const DirHandle& dir, std::string_view name,
                               const std::filesystem::path& target, LinkTo kind);

/// Flushes everything written to the file system that holds `dir`, or, with `one_file`, only
/// the entry of that name. Returns the system error, else no error.
std::error_code flush_at(const DirHandle& dir, std::string_view one_file = {});

}  // namespace fennowick::platform
