// The journal beside `cache.toml`: before a deploy lands files, it records there the target and
// content hash of each, so that a run stopped before it saves the cache still leaves a record
// of what the program itself wrote. The next load folds the journal into the cache; the next
// save of the cache makes it unneeded and removes it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/cache.hpp"
#include "engine/staged_writes.hpp"

namespace fennowick::core::config::cache {

/// The journal's lines for `landings`, one per file: the hash, a space and the target as a
/// JSON string. Never fails.
std::string journal_lines(const std::vector<engine::staged_writes::Landing>& landings);

/// Appends the lines of `landings` to the journal in `application_dir`, unflushed, and returns
/// the journal's path. Throws "failed to write cache journal" over the file-system error.
std::string record_landings(const std::filesystem::path& application_dir,
                            const std::vector<engine::staged_writes::Landing>& landings);

/// Folds the journal `text` into `cache`: a record whose target the journal names, and whose
/// file now holds content of a hash the journal gives for it, takes that hash, since the
/// program wrote that content. Lines are read up to the first that is not in the journal's
/// form; returns that line's problem, empty when every line was read. Never throws.
std::string fold_journal(DeployCache& cache, std::string_view text);

/// Removes the journal in `application_dir`, when there is one; throws the file-system error.
void remove_journal(const std::filesystem::path& application_dir);

}  // namespace fennowick::core::config::cache
