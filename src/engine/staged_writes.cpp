#include "engine/staged_writes.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/dir_handle.hpp"
#include "platform/platform.hpp"
#include "utils/fs_staging.hpp"
#include "utils/hash.hpp"
#include "utils/parallel.hpp"
#include "utils/path.hpp"
#include "utils/temporaries.hpp"
#include "utils/text.hpp"

namespace fennowick::engine::staged_writes {

using utils::fs::system_error;
using utils::gate::Folder;

namespace {

// The temporary's path as the stop handler removes it.
std::string temporary_text(const Temporary& one) {
  return utils::path::utf8(one.folder->real / utils::path::from_utf8(one.temporary_name));
}

// Removes the temporary of a write that has not taken its place. Never fails.
void remove_temporary(const Temporary& one) {
  if (one.temporary.empty()) return;
  platform::unlink_at(one.folder->handle, one.temporary_name);
  utils::temporaries::gone(one.temporary);
}

void remove_temporaries(const std::vector<Temporary>& staged) {
  for (const Temporary& one : staged)
    remove_temporary(one);
}

// Renames the temporary over its file, or, for a file that was absent, only where none is
// still; a failed rename removes it. Never throws.
std::error_code land(const Temporary& one) {
  const platform::DirHandle& dir = one.folder->handle;
  const std::error_code ec =
      platform::rename_at(dir, one.temporary_name, dir, one.name,
                          one.absent ? platform::Replace::no : platform::Replace::yes);
  if (ec) platform::unlink_at(dir, one.temporary_name);
  utils::temporaries::gone(one.temporary);
  return ec;
}

// Whether the file a write's content was made from has changed since it was read. A file that
// cannot be looked at counts as changed: it is not replaced. Never throws.
bool changed_since_read(const Temporary& staged) {
  if (!staged.made_from) return false;
  platform::EntryInfo now;
  if (platform::stat_at(staged.folder->handle, staged.name, now)) return true;
  if (now.kind != platform::EntryKind::file || now.stamp != *staged.made_from) return true;
  if (staged.made_from_hash.empty()) return false;
  std::string bytes;
  if (platform::read_file_at(staged.folder->handle, staged.name, bytes, nullptr)) return true;
  return utils::hash::sha256_hex(bytes) != staged.made_from_hash;
}

// Up to this many files are flushed one by one: a file system's flush also waits for whatever
// else is being written to it, which only pays when there are many files of ours.
constexpr std::size_t FLUSH_ONE_BY_ONE = 16;

// Brings the files, and the journal when given, to the disk, each where it is now: one by one
// when they are few, else one flush of each file system they are on.
std::error_code flush_files(const std::vector<Temporary>& files,
                            const std::optional<std::string>& journal = std::nullopt) {
  const std::size_t count = files.size() + (journal ? 1 : 0);
  if (count <= FLUSH_ONE_BY_ONE) {
    for (const Temporary& one : files) {
      const std::string& name = one.temporary.empty() ? one.name : one.temporary_name;
      if (const auto ec = platform::flush_at(one.folder->handle, name)) return ec;
    }
    return journal ? platform::flush_file(utils::path::from_utf8(*journal)) : std::error_code{};
  }
  std::map<std::uint64_t, const Folder*> one_folder_each;
  for (const Temporary& one : files)
    one_folder_each.try_emplace(one.folder->id.volume, one.folder.get());
  for (const auto& [volume, folder] : one_folder_each) {
    if (const auto ec = platform::flush_at(folder->handle)) return ec;
  }
  // The journal sits beside the sources, most often on one of those file systems already.
  if (journal) {
    std::error_code ec;
    const std::uint64_t volume =
        platform::file_system_id(utils::path::from_utf8(*journal).parent_path(), ec);
    if (ec) return ec;
    if (!one_folder_each.contains(volume))
      return platform::flush_file(utils::path::from_utf8(*journal));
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

// A temporary for `name` in `folder` with `bytes` and the permission bits of the file it
// replaces; nothing is left behind on failure.
Temporary make_temporary(const utils::gate::Place& place, std::string_view bytes) {
  const auto permissions = place.entry.kind == platform::EntryKind::file
                               ? place.entry.permissions
                               : std::filesystem::perms::unknown;
  Temporary staged;
  staged.folder = place.folder;
  staged.name = place.name;
  staged.file = utils::path::utf8(place.real());
  constexpr int ATTEMPTS = 8;
  for (int attempt = 1;; ++attempt) {
    staged.temporary_name = utils::fs::temporary_name(place.name);
    staged.temporary = temporary_text(staged);
    utils::temporaries::making(staged.temporary);
    const std::error_code ec =
        platform::create_file_at(place.folder->handle, staged.temporary_name, bytes, permissions,
                                 platform::FlushFile::no, nullptr);
    utils::temporaries::made(staged.temporary, ec != std::errc::file_exists);
    // An existing file of that name belongs to another writer: try another name.
    if (ec == std::errc::file_exists && attempt < ATTEMPTS) continue;
    if (!ec) return staged;
    if (ec != std::errc::file_exists) remove_temporary(staged);
    throw system_error(ec);
  }
}

}  // namespace

std::int64_t system_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::optional<Snapshot> read_text_snapshot(const utils::gate::Gate& gate, const path& p,
                                           utils::gate::Origin origin, Clock now) {
  // Taken before the read: whatever changes the file after it gets a later time than this.
  const std::int64_t before = now();
  Snapshot snapshot;
  std::optional<std::string> bytes =
      gate.read(p, origin, utils::gate::AtLink::follow, &snapshot.stamp);
  if (!bytes) return std::nullopt;
  snapshot.bytes = std::move(*bytes);
  if (!utils::text::is_valid_utf8(snapshot.bytes))
    throw Error("stream did not contain valid UTF-8");
  const std::int64_t last_change = std::max(snapshot.stamp.modified, snapshot.stamp.changed);
  snapshot.recent = last_change > before - STAMP_GRAIN;
  return snapshot;
}

StagedWrites::StagedWrites(const utils::gate::Gate& gate, LandingJournal journal)
    : gate_(gate), journal_(std::move(journal)), started_(system_now()) {}

StagedWrites::~StagedWrites() {
  remove_temporaries(waiting_);
}

void StagedWrites::write(const path& p, std::string_view bytes, const StagedWrite& how) {
  const utils::gate::Place place = gate_.resolve_file(p, how.origin,
                                                      how.parents == utils::fs::CreateParents::yes
                                                          ? utils::gate::MakeFolders::yes
                                                          : utils::gate::MakeFolders::no);
  const bool there = place.entry.kind != platform::EntryKind::missing;
  if (how.read_only == ReadOnly::keep && place.entry.kind == platform::EntryKind::file &&
      (place.entry.permissions & std::filesystem::perms::owner_write) ==
          std::filesystem::perms::none)
    throw system_error(std::make_error_code(std::errc::permission_denied));
  remove_leftovers(*place.folder, place.name);
  Temporary staged = make_temporary(place, bytes);
  staged.absent = !there;
  // No old content is at stake, and the rename costs least while the folder is in use; a file
  // that appeared meanwhile waits for the commit, which leaves it alone.
  std::error_code landed = std::make_error_code(std::errc::operation_canceled);
  if (how.lands == NewFileLands::at_once && !there) {
    landed = land(staged);
    if (landed == std::errc::file_exists) {
      staged = make_temporary(place, bytes);
      staged.absent = true;
    } else if (landed) {
      throw system_error(landed);
    }
  }
  if (!landed) {
    staged.temporary.clear();
  } else {
    staged.hash = how.hash;
    if (how.made_from != nullptr) {
      staged.made_from = how.made_from->stamp;
      if (how.made_from->recent)
        staged.made_from_hash = utils::hash::sha256_hex(how.made_from->bytes);
    }
  }
  if (utils::path::utf8(p) != staged.file) staged.target = utils::path::utf8(p);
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
  staged.absent = before.absent;
  if (!before.made_from) return;
  staged.made_from = before.made_from;
  staged.made_from_hash = before.made_from_hash;
}

void StagedWrites::remove_leftovers(const Folder& folder, const std::string& name) {
  // A folder made by this run holds nothing an earlier one left.
  if (folder.made) return;
  const std::string key = utils::path::utf8(folder.real);
  Leftovers* leftovers = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto& slot = leftovers_[key];
    if (!slot) slot = std::make_unique<Leftovers>();
    leftovers = slot.get();
  }
  // Listed before any write of these lands there, so that none of ours is among them.
  std::call_once(leftovers->listed, [&] {
    std::error_code ec;
    for (std::filesystem::directory_iterator entries(folder.real, ec), end; !ec && entries != end;
         entries.increment(ec)) {
      const std::string entry = utils::path::utf8(entries->path().filename());
      if (const auto owner = utils::fs::temporary_for(entry))
        leftovers->by_file[std::string(*owner)].push_back(entry);
    }
  });
  std::vector<std::string> found;
  {
    std::lock_guard lock(leftovers->mutex);
    const auto mine = leftovers->by_file.find(name);
    if (mine == leftovers->by_file.end()) return;
    found.swap(mine->second);
    leftovers->by_file.erase(mine);
  }
  for (const std::string& temporary : found) {
    platform::EntryInfo info;
    if (platform::stat_at(folder.handle, temporary, info) || info.kind != platform::EntryKind::file)
      continue;
    if (std::max(info.stamp.modified, info.stamp.changed) < started_)
      platform::unlink_at(folder.handle, temporary);
  }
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
  const std::optional<std::string> journal_file = journal(staged);
  if (const auto ec = flush_files(staged, journal_file)) {
    remove_temporaries(staged);
    throw_with_cause("unable to flush files to disk", system_error(ec));
  }
  // 0: renamed, 1: left alone, as the file changed since it was read or appeared where none
  // was; else the rename's error.
  std::vector<std::error_code> failures(staged.size());
  std::vector<char> left_alone(staged.size(), 0);
  utils::parallel::for_each_index(staged.size(), [&](std::size_t i) {
    if (changed_since_read(staged[i])) {
      remove_temporary(staged[i]);
      left_alone[i] = 1;
      return;
    }
    const std::error_code ec = land(staged[i]);
    if (ec == std::errc::file_exists && staged[i].absent) {
      left_alone[i] = 1;
    } else {
      failures[i] = ec;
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

std::optional<std::string> StagedWrites::journal(const std::vector<Temporary>& staged) {
  if (!journal_) return std::nullopt;
  std::vector<Landing> landings;
  for (const Temporary& one : staged) {
    if (!one.hash.empty())
      landings.push_back({one.target.empty() ? one.file : one.target, one.hash});
  }
  if (landings.empty()) return std::nullopt;
  try {
    return journal_(landings);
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
  std::shared_ptr<const Folder> folder;
  {
    std::lock_guard lock(mutex_);
    if (last_waiting_.empty()) return std::nullopt;
  }
  utils::gate::Place place;
  try {
    place = gate_.resolve(p, utils::gate::Origin::user, utils::gate::Follow::yes,
                          utils::gate::MakeFolders::no);
  } catch (const utils::gate::MissingFolder&) {
    return std::nullopt;
  }
  const std::string file = utils::path::utf8(place.real());
  {
    std::lock_guard lock(mutex_);
    const auto found = last_waiting_.find(file);
    if (found == last_waiting_.end()) return std::nullopt;
    temporary = waiting_[found->second].temporary_name;
    folder = waiting_[found->second].folder;
  }
  std::string bytes;
  const auto ec = platform::read_file_at(folder->handle, temporary, bytes, nullptr);
  // A commit in between has renamed it: the file now holds those bytes.
  if (ec == std::errc::no_such_file_or_directory) return std::nullopt;
  if (ec) throw system_error(ec);
  return bytes;
}

std::unique_lock<std::mutex> StagedWrites::hold(const path& p) {
  const std::size_t hash =
      std::hash<std::filesystem::path::string_type>{}(p.lexically_normal().native());
  return std::unique_lock(held_[hash % held_.size()]);
}

}  // namespace fennowick::engine::staged_writes
