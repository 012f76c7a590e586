// The per-format merges behind `utils::merge::merge_content`.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <jsonc/document.hpp>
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

/// Returns the values of `existing` and `rendered`; throws Error with the
/// format's messages when either does not read or is not an object.
std::pair<nlohmann::ordered_json, nlohmann::ordered_json> read_objects(const TreeFormat& format,
                                                                       std::string_view existing,
                                                                       std::string_view rendered);

/// Returns the JSONC tree of `existing`; throws `jsonc_parse_error` when it does
/// not read.
jsonc::Document parse_existing_jsonc(std::string_view existing);

/// Returns `existing` with every rendered top-level key whose value differs
/// set in it; `existing` unchanged when none differs. Throws Error with the
/// format's messages.
std::string merge_tree(const TreeFormat& format, std::string_view existing,
                       std::string_view rendered);

/// Returns `merged` written in `format`; throws Error(format.unwritable).
std::string write_tree(const TreeFormat& format, std::string_view existing,
                       const nlohmann::ordered_json& merged, const SetMembers& set);

/// One entry of a top-level YAML block mapping: from the start of its key's line
/// to the end of its last line that is neither blank nor a comment at column 0,
/// so the comments above the next key stay with that key.
struct YamlEntry {
  std::size_t begin;
  std::size_t end;
  std::string key;
};

/// Returns the top-level entries of `text`, each read on its own to learn its
/// key; nothing when the text is not a plain block mapping whose entries stand
/// alone (flow style, several documents, anchors used across entries). Never
/// fails.
std::optional<std::vector<YamlEntry>> yaml_entries(std::string_view text);

/// Returns `existing` with every top-level property of `rendered` set in it,
/// comments and untouched text kept. Throws Error.
std::string merge_jsonc(std::string_view existing, std::string_view rendered);

/// Returns `existing` with every top-level entry of `rendered` put in it,
/// untouched entries kept as written. Throws Error.
std::string merge_toml(std::string_view existing, std::string_view rendered);

}  // namespace fennowick::utils::merge
