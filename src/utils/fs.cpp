#include "utils/fs.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/platform.hpp"
#include "utils/hash.hpp"
#include "utils/parallel.hpp"
#include "utils/path.hpp"
#include "utils/text.hpp"

namespace fennowick::utils::fs {
namespace {

void create_parent_dirs(const path& p) {
  const path parent = p.parent_path();
  if (parent.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) throw system_error(ec);
}

// The same bound on a chain of links as the system's own path lookup.
constexpr int MAX_LINK_HOPS = 40;

// The file that writing to `p` in place would change: `p` itself, or, when it is a symbolic
// link, the end of its chain of links (which may not exist yet); with its status, which, as
// it is no link, is also what following links would give.
struct Destination {
  path file;
  platform::EntryStatus status;
};

Destination link_destination(const path& p) {
  path current = p;
  for (int hops = 0; hops < MAX_LINK_HOPS; ++hops) {
    std::error_code ec;
    // The platform's test: Windows' standard library takes a link to a folder for the folder.
    const platform::EntryStatus status = platform::entry_status(current, ec);
    if (status.kind != platform::EntryKind::link) return {current, status};
    const path next = platform::read_link(current, ec);
    if (ec) throw system_error(ec);
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  throw system_error(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

// Every temporary file this process has made and not yet renamed or removed, so that a stop
// request can remove them before the process ends. The names are spread over a few shards, so
// that threads writing files seldom wait for each other.
class LiveTemporaries {
 public:
  // Before the temporary `p` is made. Once the removal has begun this never returns: the
  // process is about to end.
  void making(const std::string& p) {
    Shard& shard = shard_of(p);
    std::unique_lock lock(shard.mutex);
    if (removing_.load()) shard.idle.wait(lock, [] { return false; });
    shard.names.insert(p);
    ++shard.making;
  }

  // After the attempt to make `p`: when it failed, a file of that name is not ours.
  void made(const std::string& p, bool ours) {
    Shard& shard = shard_of(p);
    std::lock_guard lock(shard.mutex);
    if (!ours) shard.names.erase(p);
    if (--shard.making == 0) shard.idle.notify_all();
  }

  // `p` was renamed or removed.
  void gone(const std::string& p) {
    Shard& shard = shard_of(p);
    std::lock_guard lock(shard.mutex);
    shard.names.erase(p);
  }

  void remove_all() {
    removing_.store(true);
    for (Shard& shard : shards_) {
      std::unique_lock lock(shard.mutex);
      shard.idle.wait(lock, [&] { return shard.making == 0; });
      for (const std::string& name : shard.names)
        platform::unlink_file(utils::path::from_utf8(name));
      shard.names.clear();
    }
  }

 private:
  struct Shard {
    std::mutex mutex;
    std::condition_variable idle;
    std::unordered_set<std::string> names;
    std::size_t making = 0;
  };

  Shard& shard_of(const std::string& p) {
    return shards_[std::hash<std::string>{}(p) % shards_.size()];
  }

  std::array<Shard, 16> shards_;
  std::atomic<bool> removing_{false};
};

// Never destroyed: a stop request may come while the process ends.
LiveTemporaries& live_temporaries() {
  static auto* live = new LiveTemporaries;
  return *live;
}

void remove_quietly(const path& p) {
  std::error_code ignored;
  std::filesystem::remove(p, ignored);
}

// Removes a temporary file of ours.
void remove_own(const std::string& temporary) {
  remove_quietly(utils::path::from_utf8(temporary));
  live_temporaries().gone(temporary);
}

// Removes the temporary of a write that has not taken its place.
void remove_temporary(const Temporary& one) {
  if (!one.temporary.empty()) remove_own(one.temporary);
}

void remove_temporaries(const std::vector<Temporary>& staged) {
  for (const Temporary& one : staged)
    remove_temporary(one);
}

// Beside the file, so that the rename stays on one file system; the random part keeps two
// writers apart, and the exclusive creation catches the rare clash.
path temporary_path(const path& file) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  return file.parent_path() / utils::path::from_utf8(fmt::format(
                                  ".{}.{:016x}.tmp", utils::path::utf8(file.filename()), random()));
}

// Writes `bytes` to a new temporary file beside `file`, with the permission bits `old` of
// `file` when it exists, and makes the missing folders above `file` unless told not to;
// returns the temporary's path. Nothing is left behind on failure.
path write_temporary(const path& file, std::string_view bytes, const platform::EntryStatus& old,
                     platform::FlushFile flush, CreateParents parents, platform::FileStamp* stamp) {
  constexpr int ATTEMPTS = 8;
  for (int attempt = 1;; ++attempt) {
    const path temporary = temporary_path(file);
    const auto create = [&] {
      live_temporaries().making(utils::path::utf8(temporary));
      const std::error_code ec = platform::create_new_file(temporary, bytes, flush, stamp);
      live_temporaries().made(utils::path::utf8(temporary), ec != std::errc::file_exists);
      return ec;
    };
    std::error_code ec = create();
    // The folders are made only once they are found missing, which costs nothing where
    // they exist: the usual case.
    if (ec == std::errc::no_such_file_or_directory && parents == CreateParents::yes) {
      create_parent_dirs(file);
      parents = CreateParents::no;
      ec = create();
    }
    // An existing file of that name belongs to another writer: try another name.
    if (ec == std::errc::file_exists && attempt < ATTEMPTS) continue;
    if (ec == std::errc::file_exists) throw system_error(ec);
    if (!ec && old.kind != platform::EntryKind::missing)
      std::filesystem::permissions(temporary, old.permissions, ec);
    if (!ec) return temporary;
    remove_own(utils::path::utf8(temporary));
    throw system_error(ec);
  }
}

// A temporary written for a target, and whether its rename replaces a file.
struct Staged {
  Temporary temporary;
  bool replaces = false;
};

// Writes `bytes` into a temporary for `p`, whose links lead to `destination`; the folders made
// are those above `p`, as a link at `p` stands in one that exists. `stamp`, when given, gets
// the temporary's.
Staged stage(const path& p, const Destination& destination, std::string_view bytes,
             CreateParents parents, platform::FlushFile flush,
             platform::FileStamp* stamp = nullptr) {
  const auto& [file, old] = destination;
  // The rename could not replace a folder: that fails now, before anything is written.
  if (old.kind == platform::EntryKind::directory)
    throw system_error(std::make_error_code(std::errc::is_a_directory));
  path temporary =
      write_temporary(file, bytes, old, flush, file == p ? parents : CreateParents::no, stamp);
  Staged staged;
  staged.temporary.temporary = utils::path::utf8(temporary);
  staged.temporary.file = utils::path::utf8(file);
  if (file != p) staged.temporary.target = utils::path::utf8(p);
  staged.replaces = old.kind != platform::EntryKind::missing;
  return staged;
}

// Renames the temporary over its file; a failed rename removes it. Never throws.
std::error_code rename_over(const Temporary& staged) {
  const path temporary = utils::path::from_utf8(staged.temporary);
  const std::error_code ec =
      platform::replace_entry(temporary, utils::path::from_utf8(staged.file));
  if (ec) remove_quietly(temporary);
  live_temporaries().gone(staged.temporary);
  return ec;
}

// Whether the file a write's content was made from has changed since it was read. A file that
// cannot be looked at counts as changed: it is not replaced. Never throws.
bool changed_since_read(const Temporary& staged) {
  if (!staged.made_from) return false;
  std::error_code ec;
  const std::optional<platform::FileStamp> now =
      platform::file_stamp(utils::path::from_utf8(staged.file), ec);
  if (ec || now != staged.made_from) return true;
  if (staged.made_from_hash.empty()) return false;
  try {
    return hash::sha256_file(utils::path::from_utf8(staged.file)) != staged.made_from_hash;
  } catch (const std::exception&) {
    return true;
  }
}

// The name of the file a temporary in the form `temporary_path` gives was made for; none for
// any other name.
std::optional<std::string_view> temporary_for(std::string_view name) {
  constexpr std::string_view SUFFIX = ".tmp";
  constexpr std::size_t RANDOM_DIGITS = 16;
  if (!name.starts_with('.') || !name.ends_with(SUFFIX)) return std::nullopt;
  name.remove_prefix(1);
  name.remove_suffix(SUFFIX.size());
  if (name.size() < RANDOM_DIGITS + 2) return std::nullopt;
  const std::string_view digits = name.substr(name.size() - RANDOM_DIGITS);
  const bool hexadecimal = digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
  if (!hexadecimal || name[name.size() - RANDOM_DIGITS - 1] != '.') return std::nullopt;
  return name.substr(0, name.size() - RANDOM_DIGITS - 1);
}

std::int64_t now_in_nanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A file system keeps the times of changes at most this coarse (FAT's two seconds): a file
// changed later than this before a read may change again with the same stamp.
constexpr std::int64_t STAMP_GRAIN = 2'000'000'000;

// Up to this many files are flushed one by one: a file system's flush also waits for whatever
// else is being written to it, which only pays when there are many files of ours.
constexpr std::size_t FLUSH_ONE_BY_ONE = 16;

// The folder of a file's path; the current one for a bare name.
std::string folder_of(std::string_view file) {
  constexpr char separators[] = {'/', static_cast<char>(path::preferred_separator), '\0'};
  const std::size_t slash = file.find_last_of(separators);
  if (slash == std::string_view::npos) return ".";
  return std::string(file.substr(0, slash == 0 ? 1 : slash));
}

// Brings the files, and `extra` when given, to the disk, each where it is now: one by one when
// they are few, else one flush of each file system they are on.
std::error_code flush_files(const std::vector<Temporary>& files,
                            const std::optional<Temporary>& extra = std::nullopt) {
  const std::size_t count = files.size() + (extra ? 1 : 0);
  const auto each = [&](const auto& flush) {
    for (const Temporary& one : files) {
      if (const auto ec = flush(one)) return ec;
    }
    return extra ? flush(*extra) : std::error_code{};
  };
  if (count <= FLUSH_ONE_BY_ONE) {
    return each([](const Temporary& one) {
      return platform::flush_file(
          utils::path::from_utf8(one.temporary.empty() ? one.file : one.temporary));
    });
  }
  std::map<std::uint64_t, std::string> one_folder_each;
  each([&](const Temporary& one) {
    if (!one_folder_each.contains(one.file_system))
      one_folder_each.emplace(one.file_system, folder_of(one.file));
    return std::error_code{};
  });
  for (const auto& [id, dir] : one_folder_each) {
    if (const auto ec = platform::flush_file_system(utils::path::from_utf8(dir))) return ec;
  }
  return {};
}

// The writes that count: of several to one file, the last one; the temporaries of the others
// are removed.
std::vector<Temporary> last_for_each_file(std::vector<Temporary> written) {
  std::unordered_map<std::string_view, std::size_t> last;
  for (std::size_t i = 0; i < written.size(); ++i)
    last.insert_or_assign(written[i].file, i);
  if (last.size() == written.size()) return written;
  std::vector<Temporary> kept;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (last.at(written[i].file) == i) {
      kept.push_back(std::move(written[i]));
    } else {
      remove_temporary(written[i]);
    }
  }
  return kept;
}

}  // namespace

Error system_error(const std::error_code& code) {
  return Error(code.message());
}

void write_file(const path& p, std::string_view bytes, CreateParents parents) {
  // A reader never sees a half-written file, and a failure leaves the old content whole: the
  // new bytes reach the disk before the rename can take the place of the old ones.
  const auto staged = stage(p, link_destination(p), bytes, parents, platform::FlushFile::yes);
  if (const auto ec = rename_over(staged.temporary)) throw system_error(ec);
}

std::optional<Snapshot> read_text_snapshot(const path& p) {
  // Taken before the read: whatever changes the file after it gets a later time than this.
  const std::int64_t before = now_in_nanoseconds();
  Snapshot snapshot;
  const auto ec = platform::read_file(p, snapshot.bytes, &snapshot.stamp);
  if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
    return std::nullopt;
  if (ec) throw system_error(ec);
  if (!text::is_valid_utf8(snapshot.bytes)) throw Error("stream did not contain valid UTF-8");
  const std::int64_t last_change = std::max(snapshot.stamp.modified, snapshot.stamp.changed);
  snapshot.recent = last_change > before - STAMP_GRAIN;
  return snapshot;
}

void remove_own_temporaries() {
  live_temporaries().remove_all();
}

StagedWrites::StagedWrites(LandingJournal journal)
    : journal_(std::move(journal)), started_(now_in_nanoseconds()) {}

StagedWrites::~StagedWrites() {
  remove_temporaries(waiting_);
}

void StagedWrites::write(const path& p, std::string_view bytes, const StagedWrite& how) {
  const Destination destination = link_destination(p);
  if (how.read_only == ReadOnly::keep && destination.status.kind != platform::EntryKind::missing &&
      (destination.status.permissions & std::filesystem::perms::owner_write) ==
          std::filesystem::perms::none)
    throw system_error(std::make_error_code(std::errc::permission_denied));
  remove_leftovers(destination.file);
  auto [staged, replaces] = stage(p, destination, bytes, how.parents, platform::FlushFile::no);
  // No old content is at stake, and the rename costs least while the folder is in use.
  if (how.lands == NewFileLands::at_once && !replaces) {
    if (const auto ec = rename_over(staged)) throw system_error(ec);
    staged.temporary.clear();
  } else {
    staged.hash = how.hash;
    if (how.made_from != nullptr) {
      staged.made_from = how.made_from->stamp;
      if (how.made_from->recent) staged.made_from_hash = hash::sha256_hex(how.made_from->bytes);
    }
  }
  try {
    staged.file_system = file_system_of(folder_of(staged.file));
  } catch (...) {
    remove_temporary(staged);
    throw;
  }
  std::lock_guard lock(mutex_);
  // A file that took its place holds the last write to it.
  if (staged.temporary.empty()) {
    last_waiting_.erase(staged.file);
  } else {
    take_over_waiting(staged);
    last_waiting_.insert_or_assign(staged.file, waiting_.size());
  }
  waiting_.push_back(std::move(staged));
}

void StagedWrites::take_over_waiting(Temporary& staged) {
  const auto earlier = last_waiting_.find(staged.file);
  if (earlier == last_waiting_.end()) return;
  // The file on disk is still the one the earlier write saw; this write replaces that one.
  const Temporary& before = waiting_[earlier->second];
  if (!before.made_from) return;
  staged.made_from = before.made_from;
  staged.made_from_hash = before.made_from_hash;
}

void StagedWrites::remove_leftovers(const path& file) {
  const std::string folder = folder_of(utils::path::utf8(file));
  Leftovers* leftovers = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto& slot = leftovers_[folder];
    if (!slot) slot = std::make_unique<Leftovers>();
    leftovers = slot.get();
  }
  // Listed before any write of these lands there, so that none of ours is among them.
  std::call_once(leftovers->listed, [&] {
    std::error_code ec;
    for (std::filesystem::directory_iterator entries(utils::path::from_utf8(folder), ec), end;
         !ec && entries != end; entries.increment(ec)) {
      const std::string name = utils::path::utf8(entries->path().filename());
      if (const auto owner = temporary_for(name))
        leftovers->by_file[std::string(*owner)].push_back(utils::path::utf8(entries->path()));
    }
  });
  std::vector<std::string> found;
  {
    std::lock_guard lock(leftovers->mutex);
    const auto mine = leftovers->by_file.find(utils::path::utf8(file.filename()));
    if (mine == leftovers->by_file.end()) return;
    found.swap(mine->second);
    leftovers->by_file.erase(mine);
  }
  for (const std::string& temporary : found) {
    std::error_code ec;
    const auto stamp = platform::file_stamp(utils::path::from_utf8(temporary), ec);
    if (stamp && std::max(stamp->modified, stamp->changed) < started_)
      platform::unlink_file(utils::path::from_utf8(temporary));
  }
}

std::uint64_t StagedWrites::file_system_of(const std::string& dir) {
  // Files come many to a folder: a folder seen before is on a file system known already.
  {
    std::lock_guard lock(mutex_);
    if (const auto known = file_systems_.find(dir); known != file_systems_.end())
      return known->second;
  }
  std::error_code ec;
  const std::uint64_t id = platform::file_system_id(utils::path::from_utf8(dir), ec);
  if (ec) throw system_error(ec);
  std::lock_guard lock(mutex_);
  file_systems_.try_emplace(dir, id);
  return id;
}

std::vector<std::string> StagedWrites::commit() {
  std::vector<Temporary> written;
  {
    std::lock_guard lock(mutex_);
    written.swap(waiting_);
    last_waiting_.clear();
  }
  std::vector<Temporary> staged;
  std::vector<Temporary> landed;
  for (Temporary& one : last_for_each_file(std::move(written)))
    (one.temporary.empty() ? landed : staged).push_back(std::move(one));
  {
    std::lock_guard lock(mutex_);
    landed_.insert(landed_.end(), std::make_move_iterator(landed.begin()),
                   std::make_move_iterator(landed.end()));
  }
  if (staged.empty()) return {};
  const std::optional<Temporary> journal_file = journal(staged);
  if (const auto ec = flush_files(staged, journal_file)) {
    remove_temporaries(staged);
    throw_with_cause("unable to flush files to disk", system_error(ec));
  }
  // 0: renamed, 1: left alone, as the file changed since it was read; else the rename's error.
  std::vector<std::error_code> failures(staged.size());
  std::vector<char> left_alone(staged.size(), 0);
  parallel::for_each_index(staged.size(), [&](std::size_t i) {
    if (changed_since_read(staged[i])) {
      remove_temporary(staged[i]);
      left_alone[i] = 1;
    } else {
      failures[i] = rename_over(staged[i]);
    }
  });
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < staged.size(); ++i) {
    if (failures[i]) {
      throw_with_cause(fmt::format("failed to write file in {}", staged[i].file),
                       system_error(failures[i]));
    }
    if (left_alone[i] != 0)
      kept.push_back(staged[i].target.empty() ? staged[i].file : staged[i].target);
  }
  return kept;
}

std::optional<Temporary> StagedWrites::journal(const std::vector<Temporary>& staged) {
  if (!journal_) return std::nullopt;
  std::vector<Landing> landings;
  for (const Temporary& one : staged) {
    if (!one.hash.empty())
      landings.push_back({one.target.empty() ? one.file : one.target, one.hash});
  }
  if (landings.empty()) return std::nullopt;
  try {
    Temporary file;
    file.file = journal_(landings);
    file.file_system = file_system_of(folder_of(file.file));
    return file;
  } catch (...) {
    remove_temporaries(staged);
    throw;
  }
}

void StagedWrites::flush() {
  std::vector<Temporary> landed;
  {
    std::lock_guard lock(mutex_);
    landed.swap(landed_);
  }
  if (const auto ec = flush_files(landed))
    throw_with_cause("unable to flush files to disk", system_error(ec));
}

std::optional<std::string> StagedWrites::waiting_bytes(const path& p) {
  std::string temporary;
  {
    std::lock_guard lock(mutex_);
    if (last_waiting_.empty()) return std::nullopt;
  }
  const std::string file = utils::path::utf8(link_destination(p).file);
  {
    std::lock_guard lock(mutex_);
    const auto found = last_waiting_.find(file);
    if (found == last_waiting_.end()) return std::nullopt;
    temporary = waiting_[found->second].temporary;
  }
  // A commit in between has renamed it: the file now holds those bytes.
  return read_bytes_if_present(utils::path::from_utf8(temporary));
}

std::unique_lock<std::mutex> StagedWrites::hold(const path& p) {
  const std::size_t hash =
      std::hash<std::filesystem::path::string_type>{}(p.lexically_normal().native());
  return std::unique_lock(held_[hash % held_.size()]);
}

void append_file(const path& p, std::string_view bytes) {
  if (const auto ec = platform::append_file(p, bytes)) throw system_error(ec);
}

std::string read_bytes(const path& p) {
  std::string bytes;
  if (const auto ec = platform::read_file(p, bytes)) throw system_error(ec);
  return bytes;
}

std::optional<std::string> read_bytes_if_present(const path& p) {
  std::string bytes;
  const auto ec = platform::read_file(p, bytes);
  // A missing folder on the way counts as nothing there, as it does for a status.
  if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
    return std::nullopt;
  if (ec) throw system_error(ec);
  return bytes;
}

bool exists(const path& p) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::status(p, ec));
}

std::string read_to_string(const path& p) {
  std::string bytes = read_bytes(p);
  if (!text::is_valid_utf8(bytes)) throw Error("stream did not contain valid UTF-8");
  return bytes;
}

void symlink(const path& source, const path& link) {
  with_context([&] { return fmt::format("unable to create parent dirs for {}", link.string()); },
               [&] { create_parent_dirs(link); });
  std::error_code ec;
  // A rename would not replace a folder either; say so as a removal would.
  if (platform::entry_kind(link, ec) == platform::EntryKind::directory) {
    throw_with_cause(fmt::format("unable to remove existing target {}", link.string()),
                     system_error(std::make_error_code(std::errc::is_a_directory)));
  }
  const auto failed = [&](const std::error_code& cause) {
    throw_with_cause(fmt::format("unable to symlink {} -> {}", source.string(), link.string()),
                     system_error(cause));
  };
  // Made beside the link under a name of its own, then renamed over whatever is there: the
  // link path never stands empty, and another thread linking it at the same time loses
  // nothing. A relative source is read from the link's folder, as the system will read it
  // (Windows makes links to files and to folders differently).
  const path seen_from_link = source.is_absolute() ? source : link.parent_path() / source;
  const auto kind = std::filesystem::is_directory(seen_from_link, ec) ? platform::LinkTo::directory
                                                                      : platform::LinkTo::file;
  path temporary;
  for (int attempt = 0;; ++attempt) {
    temporary = temporary_path(link);
    // Known to the stop handler as the temporary files are, so Ctrl-C leaves none behind.
    live_temporaries().making(utils::path::utf8(temporary));
    ec = platform::create_link(source, temporary, kind);
    live_temporaries().made(utils::path::utf8(temporary), !ec);
    if (ec != std::errc::file_exists || attempt == 8) break;
  }
  if (ec) failed(ec);
  Temporary made;
  made.temporary = utils::path::utf8(temporary);
  made.file = utils::path::utf8(link);
  if (const auto renamed = rename_over(made)) failed(renamed);
}

path link_chain_end(const path& p) {
  return link_destination(p).file;
}

bool is_link(const path& p) {
  std::error_code ignored;
  return platform::entry_kind(p, ignored) == platform::EntryKind::link;
}

void remove_tree(const path& p) {
  if (const auto ec = platform::remove_tree(p)) throw system_error(ec);
}

bool remove_file(const path& p) {
  const auto ec = platform::unlink_file(p);
  if (ec == std::errc::no_such_file_or_directory) return false;
  if (ec) throw system_error(ec);
  return true;
}

void remove_empty_dir(const path& p) {
  if (const auto ec = platform::remove_empty_dir(p)) throw system_error(ec);
}

}  // namespace fennowick::utils::fs
