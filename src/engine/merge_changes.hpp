// What a deploy's merge changed in a target file, top-level entry by entry: the entries it
// added and, for the ones it replaced, what they held before. The cache keeps it as one text
// per record, so that taking the deploy back out needs no rendering and never takes an entry
// the deploy did not set. Pure functions, safe to call from several threads.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace fennowick::engine::merge_changes {

/// What the merge did to one top-level entry.
struct Change {
  /// The hash of the value the merge left there (of its canonical text).
  std::string merged;
  /// The entry as it was before, in the file's format; absent when the merge added it.
  std::optional<std::string> before;

  friend bool operator==(const Change&, const Change&) = default;
};

/// The changed entries by key.
using Changes = std::map<std::string, Change, std::less<>>;

/// The text the cache keeps for `changes`. Never fails.
std::string to_text(const Changes& changes);

/// The changes `to_text` wrote; absent for any other text. Never fails.
std::optional<Changes> from_text(std::string_view text);

/// One top-level entry of a document: the canonical text its equality is judged by (1 and
/// 1.0 differ, object members in any order) and its own text, which puts it back.
struct Value {
  std::string canonical;
  std::string text;
};

/// The top-level entries of `text` in the format `merge_format(path)` names. Throws Error
/// when the format is unsupported, the text does not parse or its top level is no object.
std::map<std::string, Value, std::less<>> top_level_values(const std::filesystem::path& path,
                                                           std::string_view text);

/// The hash a `Change::merged` compares with.
std::string value_hash(const Value& value);

/// What the merge of `rendered` into `existing` (none: the file was not there) changed, on top
/// of `prior`, what earlier merges changed in it: an earlier change stays while its entry still
/// holds what was merged; an entry the user changed since is the user's again. An entry that
/// already held the rendered value is not a change. Throws Error as `top_level_values`.
Changes merge(const std::filesystem::path& path, const std::string* existing,
              std::string_view rendered, const Changes& prior);

/// The changes of a file that holds only the deploy's own entries: all of them added.
Changes all_added(const std::filesystem::path& path, std::string_view text);

}  // namespace fennowick::engine::merge_changes
