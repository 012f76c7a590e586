/*
 * Picks a merge format from the extension of a path's file name and hands the merge to the
 * matching routine. JSON and YAML go through the shared tree merge with their format tables, while
 * JSONC and TOML use their own editors. Also maps formats to and from their lower-case names and
 * builds the two error values.
 */
#include "utils/merge.hpp"

#include "utils/merge_formats.hpp"
#include "utils/text.hpp"

namespace fennowick::utils::merge {
namespace {

// The last name of the path, skipping trailing separators and "." parts.
std::optional<std::string> file_name(const std::filesystem::path& path) {
  std::optional<std::string> last;
  // `relative_path` drops the root, so "/" yields no name; empty parts from trailing separators
  // and "." parts are skipped, so "dir/config.json/." gives "config.json".
  for (const std::filesystem::path& part : path.relative_path()) {
    if (!part.empty() && part != ".") last = part.string();
  }
  // A final ".." names a directory, not a file: "a/.." gives nothing, while "a/../b.json" gives
  // "b.json".
  if (last == "..") return std::nullopt;
  return last;
}

}  // namespace

std::optional<MergeFormat> merge_format(const std::filesystem::path& path) {
  const std::optional<std::string> name = file_name(path);
  if (!name) return std::nullopt;
  const std::size_t dot = name->rfind('.');
  // `rfind` takes the last dot, so "a.tar.json" is json; a dot at 0, as in ".json", is a hidden
  // name without an extension.
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  const std::string_view extension = std::string_view(*name).substr(dot + 1);
  if (!text::is_valid_utf8(extension)) return std::nullopt;
  // Only ASCII letters can lower-case into these names, so ASCII case folding
  // decides as well as full Unicode folding would.
  const std::string lower = text::ascii_lower(std::string(extension));
  if (lower == "json") return MergeFormat::Json;
  if (lower == "jsonc") return MergeFormat::Jsonc;
  if (lower == "toml") return MergeFormat::Toml;
  if (lower == "yaml" || lower == "yml") return MergeFormat::Yaml;
  return std::nullopt;
}

std::string_view format_name(MergeFormat format) {
  switch (format) {
    case MergeFormat::Json:
      return "json";
    case MergeFormat::Jsonc:
      return "jsonc";
    case MergeFormat::Toml:
      return "toml";
    case MergeFormat::Yaml:
      return "yaml";
  }
  // Reached only for a value outside the enum.
  return "json";
}

std::optional<MergeFormat> format_named(std::string_view name) {
  for (const MergeFormat format :
       {MergeFormat::Json, MergeFormat::Jsonc, MergeFormat::Toml, MergeFormat::Yaml}) {
    // Exact match on the canonical names: "yml" and "JSON" give nothing, because `format_name`
    // says "yaml" and "json".
    if (format_name(format) == name) return format;
  }
  return std::nullopt;
}

std::string merge_content(const std::filesystem::path& path, std::string_view existing,
                          std::string_view rendered) {
  const std::optional<MergeFormat> format = merge_format(path);
  if (!format) throw unsupported_format_error(path);
  switch (*format) {
    case MergeFormat::Json:
      return merge_tree(json_format, existing, rendered);
    case MergeFormat::Jsonc:
      return merge_jsonc(existing, rendered);
    case MergeFormat::Toml:
      return merge_toml(existing, rendered);
    case MergeFormat::Yaml:
      return merge_tree(yaml_format, existing, rendered);
  }
  // Reached only if the switch misses a value outside the enum.
  throw unsupported_format_error(path);
}

Error jsonc_parse_error(const std::exception& error) {
  return Error(std::string("failed to parse existing JSONC: ") + error.what());
}

Error unsupported_format_error(const std::filesystem::path& path) {
  return Error("unsupported merge format for " + path.string());
}

}  // namespace fennowick::utils::merge
