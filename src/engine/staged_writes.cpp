#include "engine/staged_writes.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/platform.hpp"
#include "utils/fs_staging.hpp"
#include "utils/hash.hpp"
#include "utils/parallel.hpp"
#include "utils/path.hpp"
#include "utils/temporaries.hpp"
#include "utils/text.hpp"

namespace fennowick::engine::staged_writes {

using utils::fs::Destination;
using utils::fs::link_destination;
using utils::fs::rename_over;
using utils::fs::system_error;

namespace {

// Removes the temporary of a write that has not taken its place.
void remove_temporary(const Temporary& one) {
  if (!one.temporary.empty()) utils::temporaries::remove_own(one.temporary);
}

void remove_temporaries(const std::vector<Temporary>& staged) {
  for (const Temporary& one : staged)
    remove_temporary(one);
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
    return utils::hash::sha256_file(utils::path::from_utf8(staged.file)) != staged.made_from_hash;
  } catch (const std::exception&) {
    return true;
  }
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

std::optional<Snapshot> read_text_snapshot(const path& p) {
  // Taken before the read: whatever changes the file after it gets a later time than this.
  const std::int64_t before = now_in_nanoseconds();
  Snapshot snapshot;
  const auto ec = platform::read_file(p, snapshot.bytes, &snapshot.stamp);
  if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
    return std::nullopt;
  if (ec) throw system_error(ec);
  if (!utils::text::is_valid_utf8(snapshot.bytes))
    throw Error("stream did not contain valid UTF-8");
  const std::int64_t last_change = std::max(snapshot.stamp.modified, snapshot.stamp.changed);
  snapshot.recent = last_change > before - STAMP_GRAIN;
  return snapshot;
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
  auto [written, replaces] =
      utils::fs::stage(p, destination, bytes, how.parents, platform::FlushFile::no);
  Temporary staged{std::move(written)};
  // No old content is at stake, and the rename costs least while the folder is in use.
  if (how.lands == NewFileLands::at_once && !replaces) {
    if (const auto ec = rename_over(staged)) throw system_error(ec);
    staged.temporary.clear();
  } else {
    staged.hash = how.hash;
    if (how.made_from != nullptr) {
      staged.made_from = how.made_from->stamp;
      if (how.made_from->recent)
        staged.made_from_hash = utils::hash::sha256_hex(how.made_from->bytes);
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
      if (const auto owner = utils::fs::temporary_for(name))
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
  utils::parallel::for_each_index(staged.size(), [&](std::size_t i) {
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
  return utils::fs::read_bytes_if_present(utils::path::from_utf8(temporary));
}

std::unique_lock<std::mutex> StagedWrites::hold(const path& p) {
  const std::size_t hash =
      std::hash<std::filesystem::path::string_type>{}(p.lexically_normal().native());
  return std::unique_lock(held_[hash % held_.size()]);
}

}  // namespace fennowick::engine::staged_writes
