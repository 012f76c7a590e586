// Merging a freshly rendered configuration into an existing target file.
//
// The rendered document's top-level entries go into the existing document;
// everything else in the existing file stays. Pure functions: nothing is read
// from or written to disk, and they are safe to call from several threads.
#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "utils/error.hpp"

namespace fennowick::utils::merge {

/// The document formats a target file can be merged in.
enum class MergeFormat { Json, Jsonc, Toml, Yaml };

/// A value as the JSONC editor receives it: numbers keep the JSON writer's
/// text, objects are (key, value) pairs in order.
struct JsoncValue {
  /// A number as its JSON text, such as "1.0" or "-3".
  struct Number {
    std::string text;
    bool operator==(const Number&) const = default;
  };
  using Array = std::vector<JsoncValue>;
  using Object = std::vector<std::pair<std::string, JsoncValue>>;

  std::variant<std::nullptr_t, bool, Number, std::string, Array, Object> value;

  bool operator==(const JsoncValue&) const = default;
};

/// Returns the format named by the extension of `path`'s file name (json,
/// jsonc, toml, yaml, yml; any case), or nothing for any other name, a name
/// without an extension (".json" has none), a non-UTF-8 extension or a path
/// without a file name. Never fails.
std::optional<MergeFormat> merge_format(const std::filesystem::path& path);

/// Returns the lower-case name of `format`: "json", "jsonc", "toml" or "yaml".
std::string_view format_name(MergeFormat format);

/// Returns the format `format_name` calls `name`, or nothing for any other text.
std::optional<MergeFormat> format_named(std::string_view name);

/// Returns `existing` with the top-level entries of `rendered` set in it, in
/// the format `merge_format(path)` names; the path is shown only in the
/// unsupported-format message. Throws Error (with the reader's error as cause
/// where there is one) when the format is unsupported, either text does not
/// parse, a document's top level is not an object or mapping, or writing the
/// merged document fails.
std::string merge_content(const std::filesystem::path& path, std::string_view existing,
                          std::string_view rendered);

/// Returns `value` as a JSONC editor value, recursively. Never fails.
JsoncValue json_to_jsonc_value(const nlohmann::ordered_json& value);

/// Returns the error "failed to parse existing JSONC: {what}" (no cause).
Error jsonc_parse_error(const std::exception& error);

/// Returns the error "unsupported merge format for {path}".
Error unsupported_format_error(const std::filesystem::path& path);

}  // namespace fennowick::utils::merge
