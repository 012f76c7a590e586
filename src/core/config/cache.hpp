// The deploy cache `cache.toml`: for every provider, feature kind and item,
// the hash of the content last deployed and the path it went to. A missing
// or broken file only means that nothing is known.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/deploy_report.hpp"
#include "engine/staged_writes.hpp"
#include "utils/gate.hpp"

namespace fennowick::core::config::cache {

/// One deployed item: the SHA-256 of its content and its target path.
using CacheEntry = engine::deploy_report::CacheEntry;

/// Item key ("_" for the single-file kinds) -> entry.
using ItemEntries = std::map<std::string, CacheEntry, std::less<>>;

/// Feature kind text form -> its items.
using FeatureEntries = std::map<std::string, ItemEntries, std::less<>>;

/// The records of past deploys by provider, feature kind and item.
struct DeployCache {
  std::map<std::string, FeatureEntries, std::less<>> providers;

  friend bool operator==(const DeployCache&, const DeployCache&) = default;
};

/// The cache from `cache.toml` in `application_dir`, with the journal beside it folded in.
/// Never fails: a missing or unreadable file or a file that is not of the cache's shape gives
/// an empty cache and a debug message; an unreadable journal, or what follows a malformed line
/// in it, is left out with a debug message.
DeployCache load_cache(const std::filesystem::path& application_dir);

/// Replaces `cache.toml` in `application_dir` with `cache`, then removes the journal beside it.
/// The new text goes to a temporary file that is renamed over the old one, so a failed save
/// leaves the old file whole. Throws "failed to serialize cache to TOML" or
/// "failed to write cache.toml" over the cause.
void save_cache(const DeployCache& cache, const std::filesystem::path& application_dir);

/// A gate for the program's own files in `application_dir` (`utils::gate::Origin::own`):
/// never written through a link, never outside it. Throws the file-system error when the
/// directory cannot be opened.
utils::gate::Gate own_files(const std::filesystem::path& application_dir);

/// As `save_cache`, except that the new text is a write of `staged`: the old file stays until
/// its commit, after which the caller removes the journal (`remove_journal_or_report`).
void save_cache(const DeployCache& cache, const std::filesystem::path& application_dir,
                engine::staged_writes::StagedWrites& staged);

/// Removes the journal in the application directory `dir`, which a saved cache makes unneeded;
/// a failure is only a debug message.
void remove_journal_or_report(const std::filesystem::path& dir);

/// The cache read from TOML `text`; throws the reader's message (with its
/// position) when the text is not TOML or not of the cache's shape.
DeployCache parse_cache(std::string_view text);

/// The TOML text of `cache`: one header per item, empty for an empty cache.
std::string cache_to_toml(const DeployCache& cache);

/// The entry of the item, or null when the provider, kind or item is unknown.
const CacheEntry* get_entry(const DeployCache& cache, std::string_view provider,
                            std::string_view feature, std::string_view item);

/// Stores `entry` for the item, creating the provider's and kind's maps as
/// needed and replacing an entry already there.
void insert_entry(DeployCache& cache, std::string_view provider, std::string_view feature,
                  std::string_view item, CacheEntry entry);

/// Drops the item's entry; the provider's and kind's maps stay, also when they are left
/// empty. Returns whether there was an entry.
bool remove_entry(DeployCache& cache, std::string_view provider, std::string_view feature,
                  std::string_view item);

/// One record with its keys.
struct Record {
  std::string provider;
  std::string feature;
  std::string item;
  CacheEntry entry;
};

/// Every record with its keys, in the maps' order.
std::vector<Record> records(const DeployCache& cache);

/// (target path, hash) of every record, in the maps' order.
std::vector<std::pair<std::filesystem::path, std::string>> entries(const DeployCache& cache);

/// The target path of every record, in the maps' order.
std::vector<std::filesystem::path> target_paths(const DeployCache& cache);

}  // namespace fennowick::core::config::cache
