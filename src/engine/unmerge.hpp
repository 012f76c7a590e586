// Taking a deploy's rendering back out of a target file it was merged into:
// the inverse of `utils::merge::merge_content`. Everything the rendering did
// not bring, or that changed since, stays. Pure functions: nothing is read from
// or written to disk, and they are safe to call from several threads.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/merge_changes.hpp"

namespace fennowick::engine::unmerge {

/// What is left of a target once the deploy's entries are out of it.
struct Remainder {
  /// The text without them; the existing text byte for byte when none was taken out.
  std::string text;
  /// How many top-level entries were taken out.
  std::size_t removed = 0;
  /// Whether nothing else is left: no entry, and no comment that the rendering does not hold.
  bool empty = false;
};

/// Returns `existing` without each top-level entry of `rendered` that it still holds with an
/// equal value (the merge's equality: 1 and 1.0 differ), in the format `merge_format(path)`
/// names; an entry whose value changed since stays. Untouched entries keep their text where
/// the format allows it, as the merge keeps them. Throws Error with the merge's messages when
/// the format is unsupported, a text does not parse or a top level is not an object or
/// mapping, and "failed to serialize merged YAML" when the rest cannot be written.
Remainder remove_merged(const std::filesystem::path& path, std::string_view existing,
                        std::string_view rendered);

/// Returns `existing` with the deploy's `changes` taken back where the entry still holds what
/// was merged: an added entry goes, a replaced one gets its earlier text back; every other
/// entry stays as it is. `empty` tells whether nothing else is left (a comment counts).
/// Throws Error when the format is unsupported or `existing` does not parse as an object.
Remainder undo_changes(const std::filesystem::path& path, std::string_view existing,
                       const merge_changes::Changes& changes);

}  // namespace fennowick::engine::unmerge
