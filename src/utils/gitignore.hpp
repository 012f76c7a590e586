// The managed block of the workspace's `.gitignore` that lists the deployed files, so that
// version control ignores them. Everything outside the block belongs to the user and is
// kept; the file is written only when its text changes.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "utils/gate.hpp"

namespace fennowick::utils::gitignore {

using std::filesystem::path;

/// The line that opens the block.
inline constexpr std::string_view START_MARKER = "#region fennowick";
/// The line that closes the block.
inline constexpr std::string_view END_MARKER = "#endregion fennowick";

/// Rewrites the block of .gitignore in the gate's root, through the gate, from the deployed paths
/// (a fully deployed directory listed once, with a trailing "/"), or removes it when none lies
/// inside `root`. A path that climbs out of `root` is left out, and so is one holding a line break
/// (with a warning); entries are written so that git matches each as the literal path it is. Only a
/// whole line equal to a marker is a marker; start markers with no end marker after them are
/// dropped before a new block is appended. A link at .gitignore is refused, never written
/// through. Throws the refusal, or the file-system error when the file cannot be read or
/// written.
void write_region(const gate::Gate& gate, const std::vector<path>& deployed);

/// Removes the block from .gitignore in the gate's root (markers are whole lines); a start
/// marker without an end marker after it loses only its own line. Throws as `write_region`.
void remove_region(const gate::Gate& gate);

/// The block's entries for deployed paths given relative to `root`: the paths themselves,
/// with each fully deployed directory standing in for everything below it, sorted byte-wise.
/// Never fails: a directory that cannot be listed is not collapsed.
std::vector<std::string> collapse_entries(const std::vector<std::string>& relative,
                                          const path& root);

/// The file's text, or the empty text when it does not exist; throws the file-system error
/// when it exists but cannot be read or is not UTF-8.
std::string read_if_exists(const path& p);

/// Whether the directory `dir` (relative to `root`) is fully deployed: every entry in it
/// that is not a real directory is one of `deployed`, and every real directory in it holds
/// a deployed path and is fully deployed itself. Answers are kept in `memo`. An unlistable
/// directory or an unreadable entry makes the answer false.
bool dir_fully_deployed(const path& dir, const path& root, const std::set<path>& deployed,
                        std::map<path, bool>& memo);

}  // namespace fennowick::utils::gitignore
