/*
 * Reads, writes and queries the deploy cache of provider, feature kind and item records. Loading
 * reads `cache.toml` through a gate rooted at the application directory. It tries the saved
 * layout's own parser first and falls back to general TOML. It then folds in the journal an
 * interrupted run left behind, and any read or parse failure yields an empty cache instead. Saving
 * formats the cache with `cache_layout` and either writes it through the gate or hands it to a
 * staged write. The lookup, insert and remove helpers walk the three nested maps, whose
 * `std::less<>` comparator allows `string_view` keys.
 */
#include "core/config/cache.hpp"

#include <functional>

#include <fmt/format.h>

#include "core/config/cache_journal.hpp"
#include "core/config/cache_layout.hpp"
#include "core/config/toml_values.hpp"
#include "engine/staged_writes.hpp"
#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/gate.hpp"
#include "utils/logs.hpp"
#include "utils/path.hpp"

namespace fennowick::core::config::cache {
namespace {

constexpr std::string_view LOG_TARGET = "fennowick::core::config::cache";

// Passes the table to `fail_at` when the key is absent, so its position goes into the message. A
// missing `hash` or `target` therefore rejects the whole parse.
const toml::node& required(const toml::table& table, std::string_view key) {
  const toml::node* node = table.get(key);
  if (node == nullptr) fail_at(table, fmt::format("missing field `{}`", key));
  return *node;
}

// `merge` and `merged` came later than `hash` and `target`: a value they cannot use is left
// out, as any other key it does not know.
CacheEntry read_entry(const toml::node& node) {
  const toml::table& table = expect_table(node, "struct CacheEntry");
  CacheEntry entry{read_string(required(table, "hash")), read_string(required(table, "target"))};
  if (const auto* merge = table.get_as<std::string>("merge")) entry.merge = merge->get();
  if (const auto* merged = table.get_as<std::string>("merged")) entry.merged = merged->get();
  return entry;
}

// Walks providers, then feature kinds, then items, each in sorted key order. This gives the order
// that `records`, `entries` and `target_paths` promise.
template <class Visit>
void for_each_record(const DeployCache& cache, Visit&& visit) {
  for (const auto& [provider, features] : cache.providers) {
    for (const auto& [feature, items] : features) {
      for (const auto& [item, entry] : items)
        visit(provider, feature, item, entry);
    }
  }
}

template <class Visit>
void for_each_entry(const DeployCache& cache, Visit&& visit) {
  for_each_record(
      cache, [&](const auto&, const auto&, const auto&, const CacheEntry& entry) { visit(entry); });
}

// Looks the key up as a `string_view` through the transparent comparator. A `std::string` key and
// a default value are built only on a miss, and an existing value is returned untouched.
template <class Map>
auto& find_or_add(Map& map, std::string_view key) {
  auto found = map.find(key);
  if (found == map.end()) found = map.emplace(std::string(key), typename Map::mapped_type{}).first;
  return found->second;
}

}  // namespace

DeployCache parse_cache(std::string_view text) {
  // The file as saved is read directly; only other texts need the general
  // TOML reader and its messages.
  if (auto saved = cache_layout::parse(text)) return std::move(*saved);
  // This is the fallback for text the saved-layout parser rejects. A missing `providers` table
  // gives an empty cache rather than an error.
  const toml::table root = parse_toml(text);
  DeployCache cache;
  const toml::node* providers = root.get("providers");
  if (providers == nullptr) return cache;
  for (const auto& [provider, features] : in_document_order(expect_table(*providers))) {
    FeatureEntries& feature_entries = find_or_add(cache.providers, provider->str());
    for (const auto& [feature, items] : in_document_order(expect_table(*features))) {
      ItemEntries& item_entries = find_or_add(feature_entries, feature->str());
      for (const auto& [item, entry] : in_document_order(expect_table(*items))) {
        // `emplace` never replaces an item key that is already in the map.
        item_entries.emplace(item->str(), read_entry(*entry));
      }
    }
  }
  return cache;
}

std::string cache_to_toml(const DeployCache& cache) {
  return cache_layout::format(cache);
}

namespace {

// What an earlier run recorded in the journal before it was stopped becomes part of the cache.
void fold_journal_in(DeployCache& cache, const std::filesystem::path& dir) {
  std::optional<std::string> journal;
  try {
    // A journal that cannot be read is only logged, and the cache loaded so far stays as it is.
    journal = utils::fs::read_bytes_if_present(dir / utils::path::CACHE_JOURNAL_FILE_NAME);
  } catch (const std::exception& e) {
    utils::logs::debug(LOG_TARGET, fmt::format("cache: cache journal unreadable: {}", e.what()));
    return;
  }
  if (!journal) return;
  // `fold_journal` signals a problem with a non-empty string. Lines folded before the problem stay
  // in the cache.
  if (const std::string problem = fold_journal(cache, *journal); !problem.empty()) {
    utils::logs::debug(
        LOG_TARGET,
        fmt::format("cache: failed to parse cache journal, ignoring the rest: {}", problem));
  }
}

}  // namespace

utils::gate::Gate own_files(const std::filesystem::path& application_dir) {
  // The bounds set only a root, the application directory; each read and write through this gate
  // passes `Origin::own`.
  return utils::gate::Gate(utils::gate::Bounds{.root = application_dir});
}

DeployCache load_cache(const std::filesystem::path& application_dir) {
  std::string text;
  try {
    // The program's own file: a link there is no cache, and is replaced when it is saved.
    const std::optional<std::string> bytes =
        own_files(application_dir)
            .read(application_dir / utils::path::CACHE_FILE_NAME, utils::gate::Origin::own);
    // A missing file is thrown here so that absent and unreadable files share the one miss path
    // below.
    if (!bytes) throw Error("no cache.toml");
    text = *bytes;
  } catch (const std::exception&) {
    utils::logs::debug(LOG_TARGET, "cache: cache.toml not found or unreadable, treating as miss");
    return {};
  }
  DeployCache cache;
  try {
    cache = parse_cache(text);
  } catch (const std::exception& e) {
    utils::logs::debug(
        LOG_TARGET,
        fmt::format("cache: failed to parse cache.toml, treating as miss: {}", e.what()));
    // A parse failure returns before the journal is folded in, so the journal's records are
    // dropped along with the broken file.
    return {};
  }
  // The journal is applied on top of the parsed file, so its records add to or replace the saved
  // ones.
  fold_journal_in(cache, application_dir);
  return cache;
}

namespace {

// The text of `cache` and where it goes, to `write`.
void save_with(const DeployCache& cache, const std::filesystem::path& application_dir,
               const std::function<void(const std::filesystem::path&, const std::string&)>& write) {
  // Serializing and writing are wrapped separately, so the error names the step that failed.
  const std::string text =
      with_context("failed to serialize cache to TOML", [&] { return cache_to_toml(cache); });
  with_context("failed to write cache.toml",
               [&] { write(application_dir / utils::path::CACHE_FILE_NAME, text); });
}

}  // namespace

void save_cache(const DeployCache& cache, const std::filesystem::path& application_dir) {
  save_with(cache, application_dir, [&](const auto& file, const auto& text) {
    // The journal is removed only after the write returns. If the write throws, the journal stays
    // and is folded in on the next load.
    own_files(application_dir).write(file, text, utils::gate::Origin::own);
    // The saved records stand for what the journal said.
    remove_journal_or_report(application_dir);
  });
}

void remove_journal_or_report(const std::filesystem::path& dir) {
  try {
    remove_journal(dir);
  } catch (const std::exception& e) {
    // What it records is the program's own content: it can only confirm the records.
    utils::logs::debug(LOG_TARGET,
                       fmt::format("cache: failed to remove cache journal: {}", e.what()));
  }
}

void save_cache(const DeployCache& cache, const std::filesystem::path& application_dir,
                engine::staged_writes::StagedWrites& staged) {
  save_with(cache, application_dir, [&](const auto& file, const auto& text) {
    // The write is only staged here, so the journal is left for the caller to remove after the
    // commit.
    staged.write(file, text, {.origin = utils::gate::Origin::own});
  });
}

const CacheEntry* get_entry(const DeployCache& cache, std::string_view provider,
                            std::string_view feature, std::string_view item) {
  // Any missing level gives null. The returned pointer points into the cache's map and stays valid
  // until that entry is erased.
  const auto features = cache.providers.find(provider);
  if (features == cache.providers.end()) return nullptr;
  const auto items = features->second.find(feature);
  if (items == features->second.end()) return nullptr;
  const auto entry = items->second.find(item);
  return entry == items->second.end() ? nullptr : &entry->second;
}

void insert_entry(DeployCache& cache, std::string_view provider, std::string_view feature,
                  std::string_view item, CacheEntry entry) {
  // Missing provider and kind maps are created; an existing entry is overwritten by a move.
  ItemEntries& items = find_or_add(find_or_add(cache.providers, provider), feature);
  find_or_add(items, item) = std::move(entry);
}

bool remove_entry(DeployCache& cache, std::string_view provider, std::string_view feature,
                  std::string_view item) {
  // Stops at the first missing level and returns false without creating anything, unlike
  // `insert_entry`.
  const auto features = cache.providers.find(provider);
  if (features == cache.providers.end()) return false;
  const auto items = features->second.find(feature);
  if (items == features->second.end()) return false;
  const auto entry = items->second.find(item);
  if (entry == items->second.end()) return false;
  items->second.erase(entry);
  return true;
}

std::vector<Record> records(const DeployCache& cache) {
  std::vector<Record> out;
  for_each_record(cache, [&](const std::string& provider, const std::string& feature,
                             const std::string& item, const CacheEntry& entry) {
    // Copies the keys and entry, so the result does not depend on the cache after it returns.
    out.push_back({provider, feature, item, entry});
  });
  return out;
}

std::vector<std::pair<std::filesystem::path, std::string>> entries(const DeployCache& cache) {
  std::vector<std::pair<std::filesystem::path, std::string>> out;
  for_each_entry(cache, [&](const CacheEntry& entry) {
    // Targets are stored as UTF-8 text and turned into paths with `from_utf8`.
    out.emplace_back(utils::path::from_utf8(entry.target), entry.hash);
  });
  return out;
}

std::vector<std::filesystem::path> target_paths(const DeployCache& cache) {
  std::vector<std::filesystem::path> out;
  for_each_entry(
      cache, [&](const CacheEntry& entry) { out.push_back(utils::path::from_utf8(entry.target)); });
  return out;
}

}  // namespace fennowick::core::config::cache
