// File helpers for the program's disk work. They report file-system
// errors without context of their own; callers add it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "utils/error.hpp"

namespace fennowick::utils::fs {

using std::filesystem::path;

/// An error carrying the operating system's text for `code`.
Error system_error(const std::error_code& code);

/// Whether `write_file` creates missing parent directories.
enum class CreateParents { yes, no };

/// Writes `bytes` as the whole content of `p`, creating its parent
/// directories unless told not to. The content goes to a temporary file
/// beside the target that is renamed over it, so readers never see a
/// partial file and a failure leaves the old content (and no temporary);
/// the old file's permission bits are kept, and a symbolic link at `p` is
/// kept while the file it points to is replaced. Throws the file-system error.
void write_file(const path& p, std::string_view bytes, CreateParents parents = CreateParents::yes);

/// The file systems that hold new files written without a flush of their own, so that one
/// flush per file system brings them all to the disk; safe to share between threads.
class DeferredFlush {
 public:
  /// Records the file system that holds the existing file `file`; throws the file-system
  /// error when it cannot be told.
  void add(const path& file);

  /// Flushes every recorded file system to the disk, once each, and forgets them; throws the
  /// first file-system error.
  void flush();

 private:
  std::mutex mutex_;
  /// A directory on each file system, by the file system's identity.
  std::map<std::uint64_t, path> file_systems_;
  /// The directories of the files recorded.
  std::unordered_set<path> dirs_;
};

/// As `write_file` above, except that a file that did not exist is not flushed to the disk on
/// its own: its file system goes into `deferred`, whose `flush` must run before anything
/// relies on the file being on the disk. A replaced file is flushed at once, since its old
/// content is at stake.
void write_file(const path& p, std::string_view bytes, DeferredFlush& deferred,
                CreateParents parents = CreateParents::yes);

/// Whether the metadata of `p` (links followed) can be read: something exists there.
/// Never fails.
bool exists(const path& p);

/// The whole file as text; throws when it is missing, unreadable or not
/// valid UTF-8.
std::string read_to_string(const path& p);

/// The whole file as bytes; throws the file-system error.
std::string read_bytes(const path& p);

/// The whole file as bytes, absent when nothing is there (a dangling link included); throws
/// any other file-system error.
std::optional<std::string> read_bytes_if_present(const path& p);

/// Makes `link` a symbolic link to `source` (as written), replacing any
/// file or link at `link`; throws with context on failure.
void symlink(const path& source, const path& link);

/// Deletes the file or link at `p` (a link as a link; a directory never). Returns false when
/// nothing is there; throws any other file-system error.
bool remove_file(const path& p);

/// Deletes `p` when it is an empty directory (never its contents); throws the file-system
/// error otherwise.
void remove_empty_dir(const path& p);

}  // namespace fennowick::utils::fs
