// The per-format merges behind `utils::merge::merge_content`.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace fennowick::utils::merge {

/// The positions, in the merged object, of the top-level members a merge set.
using SetMembers = std::vector<std::size_t>;

/// A format read into a value tree, merged key by key and written back.
struct TreeFormat {
  /// Returns the value of a text; throws the reader's error.
  nlohmann::ordered_json (*read)(std::string_view text);
  /// Returns the text of `merged`, which is `existing` with the members at
  /// `set` set; throws when it cannot be written.
  std::string (*write)(std::string_view existing, const nlohmann::ordered_json& merged,
                       const SetMembers& set);
  /// The message when the existing text does not read.
  const char* existing_unreadable;
  /// The message when the rendered text does not read.
  const char* rendered_unreadable;
  /// The message when either top level is not an object.
  const char* not_objects;
  /// The message when the merged value cannot be written.
  const char* unwritable;
};

/// Strict JSON, written pretty with two spaces per level.
extern const TreeFormat json_format;

/// YAML: untouched top-level entries keep their text and comments where the
/// document allows, else the whole mapping is written in block style.
extern const TreeFormat yaml_format;

/// Returns the strict JSON value of `text`; throws json5::ParseError.
nlohmann::ordered_json read_strict_json(std::string_view text);

/// Returns `existing` with every rendered top-level key whose value differs
/// set in it; `existing` unchanged when none differs. Throws Error with the
/// format's messages.
std::string merge_tree(const TreeFormat& format, std::string_view existing,
                       std::string_view rendered);

/// Returns `merged` written in `format`; throws Error(format.unwritable).
std::string write_tree(const TreeFormat& format, std::string_view existing,
                       const nlohmann::ordered_json& merged, const SetMembers& set);

/// Returns `existing` with every top-level property of `rendered` set in it,
/// comments and untouched text kept. Throws Error.
std::string merge_jsonc(std::string_view existing, std::string_view rendered);

/// Returns `existing` with every top-level entry of `rendered` put in it,
/// untouched entries kept as written. Throws Error.
std::string merge_toml(std::string_view existing, std::string_view rendered);

}  // namespace fennowick::utils::merge
