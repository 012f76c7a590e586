/*
 * Writes, reads and removes the cache journal. journal_lines renders each landing as its hash, a
 * space and its target as a JSON string, and record_landings appends that text to the journal file
 * in the application directory. fold_journal reads journal text one line at a time through
 * parse_line. Where cache entries have a line's target and the file on disk now hashes to that
 * line's hash, every such entry takes the hash. current_hash memoizes one hash result per target
 * for the whole fold.
 */
#include "core/config/cache_journal.hpp"

#include <map>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/staged_writes.hpp"
#include "utils/error.hpp"
#include "utils/hash.hpp"
#include "utils/logs.hpp"
#include "utils/path.hpp"

namespace fennowick::core::config::cache {
namespace {

constexpr std::string_view LOG_TARGET = "fennowick::core::config::cache";

// The length of a journal hash; is_hash also requires lowercase hex digits only, so uppercase hex
// is rejected.
constexpr std::size_t HASH_SIZE = 64;

bool is_hash(std::string_view text) {
  return text.size() == HASH_SIZE &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// One line of the journal, without its line feed: (target, hash).
std::pair<std::string, std::string> parse_line(std::string_view line) {
  // A line needs at least one byte after the hash and its space, so "<hash> " with nothing after
  // it is rejected here rather than by the JSON parser.
  if (line.size() <= HASH_SIZE + 1 || !is_hash(line.substr(0, HASH_SIZE)) ||
      line[HASH_SIZE] != ' ') {
    throw Error("expected a hash and a target");
  }
  // JSON decoding undoes the escaping that journal_lines applied, giving back the target string; a
  // malformed target throws from the parser, and fold_journal catches that as std::exception.
  const auto target = nlohmann::json::parse(line.substr(HASH_SIZE + 1));
  if (!target.is_string()) throw Error("expected the target as a string");
  // Target first and hash second, the order fold_journal unpacks.
  return {target.get<std::string>(), std::string(line.substr(0, HASH_SIZE))};
}

// The hash of the file now, once per target; absent when it cannot be read.
std::optional<std::string> current_hash(const std::string& target,
                                        std::map<std::string, std::optional<std::string>>& known) {
  // A cached result is returned even when it is absent, so a file that failed to hash is not
  // retried within one fold.
  const auto found = known.find(target);
  if (found != known.end()) return found->second;
  std::optional<std::string> hash;
  // A failure is only logged at debug level and leaves the hash absent; an absent hash never
  // equals a journal hash, so the line is skipped.
  try {
    hash = utils::hash::sha256_file(utils::path::from_utf8(target));
  } catch (const std::exception& error) {
    utils::logs::debug(LOG_TARGET, fmt::format("cannot hash {} to check its journal line: {}",
                                               target, error.what()));
  }
  return known.emplace(target, std::move(hash)).first->second;
}

}  // namespace

std::string journal_lines(const std::vector<engine::staged_writes::Landing>& landings) {
  std::string text;
  for (const engine::staged_writes::Landing& landing : landings) {
    text.append(landing.hash).append(" ");
    // ensure_ascii is false, so non-ASCII text is kept as UTF-8; invalid bytes are replaced
    // instead of making dump throw.
    text.append(nlohmann::json(std::string(landing.target))
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    text.append("\n");
  }
  return text;
}

std::string record_landings(const std::filesystem::path& application_dir,
                            const std::vector<engine::staged_writes::Landing>& landings) {
  const std::filesystem::path journal = application_dir / utils::path::CACHE_JOURNAL_FILE_NAME;
  with_context("failed to write cache journal", [&] {
    // The program's own file: a link there is removed, never appended through.
    if (utils::fs::is_link(journal)) utils::fs::remove_file(journal);
    utils::fs::append_file(journal, journal_lines(landings));
  });
  return utils::path::utf8(journal);
}

std::string fold_journal(DeployCache& cache, std::string_view text) {
  // Several entries can share one target, so each target maps to all of its entries and all of
  // them take the hash.
  std::map<std::string, std::vector<CacheEntry*>> by_target;
  for (auto& [provider, features] : cache.providers) {
    for (auto& [feature, items] : features) {
      for (auto& [item, entry] : items)
        by_target[entry.target].push_back(&entry);
    }
  }
  std::map<std::string, std::optional<std::string>> hashes;
  std::size_t number = 0;
  // Each pass consumes one line and its line feed; the first bad line stops the fold, and hashes
  // set by earlier lines stay in the cache.
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    // A last line without a line feed, such as one from a run stopped mid-write, is reported as
    // unfinished; empty text reads no lines and returns an empty string.
    if (end == std::string_view::npos) return fmt::format("line {}: unfinished", number);
    std::pair<std::string, std::string> record;
    try {
      record = parse_line(text.substr(0, end));
    } catch (const std::exception& error) {
      return fmt::format("line {}: {}", number, error.what());
    }
    text.remove_prefix(end + 1);
    const auto& [target, hash] = record;
    const auto entries = by_target.find(target);
    // Targets missing from the cache are skipped before any hashing. Example: for a line "H a",
    // entries for "a" take H only if file a hashes to H now; if the file has changed since, they
    // keep their hash.
    if (entries == by_target.end() || current_hash(target, hashes) != hash) continue;
    for (CacheEntry* entry : entries->second)
      entry->hash = hash;
  }
  return {};
}

void remove_journal(const std::filesystem::path& application_dir) {
  utils::fs::remove_file(application_dir / utils::path::CACHE_JOURNAL_FILE_NAME);
}

}  // namespace fennowick::core::config::cache
