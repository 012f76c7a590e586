// File helpers for the program's disk work. They report file-system
// errors without context of their own, callers add it; only a commit or
// flush of many staged writes names the file or step that failed.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/platform.hpp"
#include "utils/error.hpp"

namespace fennowick::utils::fs {

using std::filesystem::path;

/// An error carrying the operating system's text for `code`.
Error system_error(const std::error_code& code);

/// The longest file name a written file (or link) may have: what file systems hold (255 bytes),
/// less what the name of the temporary beside it adds (".", ".", 16 hex digits, ".tmp").
inline constexpr std::size_t MAX_WRITTEN_NAME = 255 - 22;

/// Whether `write_file` creates missing parent directories.
enum class CreateParents { yes, no };

/// Writes `bytes` as the whole content of `p`, creating its parent
/// directories unless told not to. The content goes to a temporary file
/// beside the target that is renamed over it, so readers never see a
/// partial file and a failure leaves the old content (and no temporary);
/// the old file's permission bits are kept, and a symbolic link at `p` is
/// kept while the file it points to is replaced. Throws the file-system error.
void write_file(const path& p, std::string_view bytes, CreateParents parents = CreateParents::yes);

/// A file's content with the state it was read in.
struct Snapshot {
  std::string bytes;
  platform::FileStamp stamp;
  /// Whether the file changed so shortly before the read that a change right after it could
  /// leave the same stamp.
  bool recent = false;
};

/// The file's content (links followed) as text, with its state; absent when nothing is there.
/// Throws when it is unreadable or not valid UTF-8.
std::optional<Snapshot> read_text_snapshot(const path& p);

/// A file written beside its target and not yet renamed over it. The paths are kept as plain
/// text: a deploy holds thousands of them.
struct Temporary {
  /// Empty once the file has taken its place.
  std::string temporary;
  /// The file the rename replaces: the target, or where its links lead.
  std::string file;
  /// The identity of the file system that holds `file`.
  std::uint64_t file_system = 0;
  /// The state of `file` that the content was made from, when it was: the rename happens only
  /// while the file is still so.
  std::optional<platform::FileStamp> made_from;
  /// The hash of the bytes the content was made from, when their stamp alone cannot tell.
  std::string made_from_hash;
  /// The content's hash for the landing journal; empty when nothing is recorded.
  std::string hash;
  /// The target as its writer named it, when that is not `file`.
  std::string target;
};

/// Whether a staged write to where no file is may take its place before the commit flushes
/// it: it may when nothing relies on that file until then.
enum class NewFileLands { at_commit, at_once };

/// Whether a file whose owner's write permission is off may be replaced.
enum class ReadOnly { replace, keep };

/// What a staged write knows beyond its bytes.
struct StagedWrite {
  NewFileLands lands = NewFileLands::at_commit;
  CreateParents parents = CreateParents::yes;
  /// `keep`: a file there (links followed) that its owner may not write fails the write with
  /// "Permission denied", as the user keeps it from being changed.
  ReadOnly read_only = ReadOnly::replace;
  /// The target as read when the new content was made from it: the new content takes its
  /// place only while the file is still as read. An earlier write to the same file that waits
  /// for the commit passes its own on.
  const Snapshot* made_from = nullptr;
  /// The new content's hash, which the commit records in its journal before the file lands;
  /// empty records nothing.
  std::string_view hash{};
};

/// A file a commit is about to land: the target as its writer named it and the hash of its
/// new content.
struct Landing {
  std::string_view target;
  std::string_view hash;
};

/// Records the files a commit is about to land, before any of them does, and returns the path
/// of the file it wrote them to, which the commit brings to the disk with the files' own
/// bytes. Throws when it cannot record them.
using LandingJournal = std::function<std::string(const std::vector<Landing>&)>;

/// Writes that land together: `write` puts each file's bytes into a temporary file beside
/// it, as `write_file` would, and `commit` brings the temporaries to the disk before it renames
/// any of them over its target, so that a crash before the renames leaves every target as it
/// was. Many files cost one flush of their file system instead of one flush each. A new file
/// may also take its place at once and wait for `flush`. A write first removes the temporaries
/// that earlier runs left beside its file (of its name, made before these writes began).
/// Safe to share between threads.
class StagedWrites {
 public:
  /// Writes whose commits record what they land in `journal`, when given.
  explicit StagedWrites(LandingJournal journal = {});
  StagedWrites(const StagedWrites&) = delete;
  StagedWrites& operator=(const StagedWrites&) = delete;
  /// Removes the temporaries of writes never committed.
  ~StagedWrites();

  /// Writes `bytes` into a temporary for `p`, following links and keeping permission bits as
  /// `write_file` does, and makes the missing folders above `p` unless told not to; a new file
  /// renamed at once when `how` allows, its flush still left to the commit. Throws the
  /// file-system error ("Is a directory" for a folder at `p`, "Permission denied" for a file
  /// `how` keeps), leaving no temporary behind.
  void write(const path& p, std::string_view bytes, const StagedWrite& how);

  /// `write` with nothing known beyond the bytes.
  void write(const path& p, std::string_view bytes, NewFileLands lands,
             CreateParents parents = CreateParents::yes) {
    write(p, bytes, StagedWrite{.lands = lands, .parents = parents});
  }

  /// Records the writes that carry a hash in the journal, flushes the temporaries written so
  /// far (and the journal) to the disk, then renames each over its target; of several writes to
  /// one target the last one wins. A write made from a file that has changed since it was read
  /// leaves that file as it is now. Returns those files, as their writers named them. Throws
  /// the journal's error or "unable to flush files to disk" over the flush's error before any
  /// rename, or, once every other rename is done, "failed to write file in {target}" over the
  /// first failed rename's error. Leaves no temporary either way.
  std::vector<std::string> commit();

  /// Flushes the new files that took their place at once to the disk, as one must before
  /// anything relies on them; throws "unable to flush files to disk" over the flush's error.
  void flush();

  /// The bytes of the last write to `p` (links followed as `write` follows them) that waits for
  /// the commit; none when no such write waits. Throws the file-system error.
  std::optional<std::string> waiting_bytes(const path& p);

  /// Keeps every other thread that holds `p` waiting until the lock returned is released: a
  /// writer that makes the new content of `p` out of its old one holds it across both, so that
  /// no other such write comes in between. A few files share each lock.
  std::unique_lock<std::mutex> hold(const path& p);

 private:
  /// The temporaries earlier runs left in one folder, by the name of the file each was for.
  struct Leftovers {
    std::once_flag listed;
    std::mutex mutex;
    std::unordered_map<std::string, std::vector<std::string>> by_file;
  };

  /// The identity of the file system that holds `dir`; throws the file-system error.
  std::uint64_t file_system_of(const std::string& dir);

  /// Removes what earlier runs left of their temporaries for `file`. Never fails.
  void remove_leftovers(const path& file);

  /// Records the writes of `staged` that carry a hash in the journal and returns the journal's
  /// file, to be flushed with them; none without a journal or such writes. Throws the
  /// journal's error, having removed the temporaries.
  std::optional<Temporary> journal(const std::vector<Temporary>& staged);

  /// The file state an earlier write to the same file that waits was made from, passed on to
  /// `staged`, which replaces it; called with `mutex_` held.
  void take_over_waiting(Temporary& staged);

  LandingJournal journal_;
  /// When these writes began (nanoseconds since 1970): a temporary made since may be another
  /// writer's that is still at work.
  std::int64_t started_ = 0;
  std::mutex mutex_;
  /// The writes since the last commit, in the order they were made.
  std::vector<Temporary> waiting_;
  /// The position in `waiting_` of the last of those writes to each file, by the file's path.
  std::unordered_map<std::string, std::size_t> last_waiting_;
  /// New files that took their place before their flush.
  std::vector<Temporary> landed_;
  /// The identity of each folder's file system, by the folder's path.
  std::unordered_map<std::string, std::uint64_t> file_systems_;
  /// The leftovers of each folder written to, by the folder's path.
  std::unordered_map<std::string, std::unique_ptr<Leftovers>> leftovers_;
  /// The locks `hold` hands out, by a hash of the path.
  std::array<std::mutex, 64> held_;
};

/// Removes every temporary file this process has made and not yet renamed or removed, waiting
/// for those being made; from then on every write that would make one waits for ever. For a
/// process about to end on a stop request. Never fails.
void remove_own_temporaries();

/// Whether the metadata of `p` (links followed) can be read: something exists there.
/// Never fails.
bool exists(const path& p);

/// The whole file as text; throws when it is missing, unreadable or not
/// valid UTF-8.
std::string read_to_string(const path& p);

/// Appends `bytes` to the file `p`, creating it when missing, without the guarantees of
/// `write_file`: for a journal that only ever grows. Throws the file-system error.
void append_file(const path& p, std::string_view bytes);

/// The whole file as bytes; throws the file-system error.
std::string read_bytes(const path& p);

/// The whole file as bytes, absent when nothing is there (a dangling link included); throws
/// any other file-system error.
std::optional<std::string> read_bytes_if_present(const path& p);

/// Makes `link` a symbolic link to `source` (as written), replacing any file or link at
/// `link` in one step: the link is made under a temporary name beside it and renamed over
/// it, so that two threads linking one path both succeed. Throws "unable to create parent
/// dirs for {link}", "unable to remove existing target {link}" (a folder there) or "unable
/// to symlink {source} -> {link}" over the file-system error.
void symlink(const path& source, const path& link);

/// Whether `p` itself is a symbolic link (on Windows any reparse point, a junction included).
/// Errors count as no.
bool is_link(const path& p);

/// Removes `p` and everything below it; links are removed themselves and never followed, so
/// nothing outside `p` goes. Nothing at `p` is no error; throws the first failure.
void remove_tree(const path& p);

/// The file that writing to `p` in place changes: `p` itself, or the end of its chain of
/// links (which may not exist). Throws the file-system error of a link that cannot be read,
/// or of a chain too long.
path link_chain_end(const path& p);

/// Deletes the file or link at `p` (a link as a link; a directory never). Returns false when
/// nothing is there; throws any other file-system error.
bool remove_file(const path& p);

/// Deletes `p` when it is an empty directory (never its contents); throws the file-system
/// error otherwise.
void remove_empty_dir(const path& p);

}  // namespace fennowick::utils::fs
