#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "yamlio/error.hpp"
#include "yamlio/limits.hpp"

namespace yamlio {

/// A Markdown text split at its YAML front matter.
struct FrontMatter {
  /// The parsed front matter; absent when the text has none or it is blank.
  std::optional<nlohmann::ordered_json> data;
  /// The lines after the closing "---" joined with LF, leading LFs and the final line ending
  /// dropped; without opening and closing lines, the whole text unchanged.
  std::string body;
};

/// Splits a text into front matter and body: front matter needs a text longer than three
/// characters whose first line is "---" and a later line "---" (both compared with trailing white
/// space removed); the trimmed text between them is read as parse() reads it. Throws Error (line
/// numbers of the whole text) when that text is not valid YAML or breaks parse()'s limits.
FrontMatter split_front_matter(std::string_view text);

}  // namespace yamlio
