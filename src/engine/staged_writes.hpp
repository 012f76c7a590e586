// Writes that land together: the deploy engine's way of putting many files in place at once,
// each through a temporary beside it as `utils::fs::write_file` does, with one flush of their
// file system instead of one flush each, a journal of what is about to land, and the files a
// write was made from left alone when they changed since. A commit or flush names the file or
// step that failed.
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
#include <unordered_map>
#include <vector>

#include "platform/platform.hpp"
#include "utils/fs.hpp"
#include "utils/fs_staging.hpp"
#include "utils/gate.hpp"

namespace fennowick::engine::staged_writes {

using std::filesystem::path;

/// A file's content with the state it was read in.
struct Snapshot {
  std::string bytes;
  platform::FileStamp stamp;
  /// Whether the file changed so shortly before the read that a change right after it could
  /// leave the same stamp.
  bool recent = false;
};

/// The time now, in nanoseconds since the epoch.
using Clock = std::int64_t (*)();

/// The system's clock.
std::int64_t system_now();

/// A file system keeps the times of changes at most this coarse (FAT's two seconds): a file
/// changed later than this before a read may change again with the same stamp.
inline constexpr std::int64_t STAMP_GRAIN = 2'000'000'000;

/// The file's content (links followed as `gate` follows them) as text, with its state; absent
/// when nothing is there. `now` tells the time of the read, for `Snapshot::recent`. Throws the
/// gate's refusal, or when it is unreadable or not valid UTF-8.
std::optional<Snapshot> read_text_snapshot(const utils::gate::Gate& gate, const path& p,
                                           utils::gate::Origin origin, Clock now = system_now);

/// A file written beside its target and not yet renamed over it, with what its commit needs.
struct Temporary : utils::fs::TemporaryFile {
  /// The folder the gate resolved for `file`, held open: the temporary is made and renamed
  /// there, by name.
  std::shared_ptr<const utils::gate::Folder> folder;
  /// The names of the temporary and of the file in `folder`.
  std::string temporary_name{};
  std::string name{};
  /// Whether no file was there when the content was made: it lands only where none is still.
  bool absent = false;
  /// The state of `file` that the content was made from, when it was: the rename happens only
  /// while the file is still so.
  std::optional<platform::FileStamp> made_from{};
  /// The hash of the bytes the content was made from, when their stamp alone cannot tell.
  std::string made_from_hash{};
  /// The content's hash for the landing journal; empty when nothing is recorded.
  std::string hash{};
};

/// Whether a staged write to where no file is may take its place before the commit flushes
/// it: it may when nothing relies on that file until then.
enum class NewFileLands { at_commit, at_once };

/// Whether a file whose owner's write permission is off may be replaced.
enum class ReadOnly { replace, keep };

/// What a staged write knows beyond its bytes.
struct StagedWrite {
  /// Where the target's path came from, for the gate.
  utils::gate::Origin origin = utils::gate::Origin::outside;
  NewFileLands lands = NewFileLands::at_commit;
  utils::fs::CreateParents parents = utils::fs::CreateParents::yes;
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
  /// Writes through `gate` whose commits record what they land in `journal`, when given.
  explicit StagedWrites(const utils::gate::Gate& gate, LandingJournal journal = {});
  StagedWrites(const StagedWrites&) = delete;
  StagedWrites& operator=(const StagedWrites&) = delete;
  /// Removes the temporaries of writes never committed.
  ~StagedWrites();

  /// Writes `bytes` into a temporary for `p` in the folder the gate resolves, following links
  /// as the gate allows and keeping permission bits, and makes the missing folders above `p`
  /// unless told not to; a new file renamed at once when `how` allows (only where still no
  /// file is), its flush still left to the commit. Throws the gate's refusal or the
  /// file-system error ("Is a directory" for a folder at `p`, "Permission denied" for a file
  /// `how` keeps), leaving no temporary behind.
  void write(const path& p, std::string_view bytes, const StagedWrite& how);

  /// `write` with nothing known beyond the bytes.
  void write(const path& p, std::string_view bytes, NewFileLands lands,
             utils::fs::CreateParents parents = utils::fs::CreateParents::yes) {
    write(p, bytes, StagedWrite{.lands = lands, .parents = parents});
  }

  /// Records the writes that carry a hash in the journal, flushes the temporaries written so
  /// far (and the journal) to the disk, then renames each over its target; of several writes to
  /// one target the last one wins. A write made from a file that has changed since it was read,
  /// checked right before its own rename, leaves that file as it is now, and so does a write
  /// to where no file was when one has appeared since. Returns those files, as their writers
  /// named them. Throws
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

  /// Removes what earlier runs left of their temporaries for `name` in `folder`. Never fails.
  void remove_leftovers(const utils::gate::Folder& folder, const std::string& name);

  /// Records the writes of `staged` that carry a hash in the journal and returns the journal's
  /// file, to be flushed with them; none without a journal or such writes. Throws the
  /// journal's error, having removed the temporaries.
  std::optional<std::string> journal(const std::vector<Temporary>& staged);

  /// The file state an earlier write to the same file that waits was made from, passed on to
  /// `staged`, which replaces it; called with `mutex_` held.
  void take_over_waiting(Temporary& staged);

  const utils::gate::Gate& gate_;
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
  /// The leftovers of each folder written to, by the folder's path.
  std::unordered_map<std::string, std::unique_ptr<Leftovers>> leftovers_;
  /// The locks `hold` hands out, by a hash of the path.
  std::array<std::mutex, 64> held_;
};

}  // namespace fennowick::engine::staged_writes
