// Reading the program's records from YAML values (as yamlio gives them):
// fields in document order, unknown keys skipped, and faults that name the
// field, what was found and what was expected.
#pragma once

#include "utils/error.hpp"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fennowick::core::features::yaml_record {

using Json = nlohmann::ordered_json;

/// The mapping `value`; otherwise throws "invalid type: {found}, expected
/// {expected}".
const Json& expect_mapping(const Json& value, std::string_view expected);

/// Throws "missing field `{field}`".
[[noreturn]] void fail_missing_field(std::string_view field);

/// The string `value` of field `key`; otherwise throws "{key}: invalid type: ...".
std::string read_string(std::string_view key, const Json& value);

/// The boolean `value` of field `key`; otherwise throws the invalid-type error.
bool read_bool(std::string_view key, const Json& value);

/// The sequence of strings `value` of field `key`; otherwise throws the
/// invalid-type error.
std::vector<std::string> read_string_list(std::string_view key, const Json& value);

/// The mapping of strings `value` of field `key`, ordered by key; otherwise
/// throws the invalid-type error.
std::map<std::string, std::string> read_string_map(std::string_view key, const Json& value);

/// `read(key, value)`, or absent when `value` is null; throws what `read` throws.
template <class Read>
auto read_optional(std::string_view key, const Json& value, Read&& read)
    -> std::optional<decltype(read(key, value))> {
  if (value.is_null()) return std::nullopt;
  return read(key, value);
}

/// Calls `on_field(index, value)` for each key of `mapping` listed in
/// `fields`, in document order; other keys are skipped.
template <class OnField>
void for_each_field(const Json& mapping, std::initializer_list<std::string_view> fields,
                    OnField&& on_field) {
  for (auto it = mapping.begin(); it != mapping.end(); ++it) {
    std::size_t index = 0;
    for (const std::string_view field : fields) {
      if (field == it.key()) {
        on_field(index, it.value());
        break;
      }
      ++index;
    }
  }
}

}  // namespace fennowick::core::features::yaml_record
