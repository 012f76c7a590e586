// Reading the program's records from YAML values (as yamlio gives them):
// fields in document order, unknown keys skipped, and faults that name the
// field, what was found and what was expected.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "utils/error.hpp"
#include "utils/json_fwd.hpp"

namespace fennowick::core::features::yaml_record {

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

/// One known field of a record: its key and what reads its value.
struct Field {
  std::string_view key;
  std::function<void(const Json& value)> read;
};

/// The field `key` read into `slot` by `read(key, value)`; null is read too.
template <class T, class Read>
Field field(std::string_view key, std::optional<T>& slot, Read read) {
  return {key, [key, &slot, read](const Json& value) { slot = read(key, value); }};
}

/// The field `key` read into `slot` by `read(key, value)`, null counting as absent.
template <class T, class Read>
Field optional_field(std::string_view key, std::optional<T>& slot, Read read) {
  return {key, [key, &slot, read](const Json& value) { slot = read_optional(key, value, read); }};
}

/// Reads the keys of `mapping` listed in `fields` with their readers, in
/// document order; other keys are skipped. Throws what a reader throws.
void read_fields(const Json& mapping, std::initializer_list<Field> fields);

}  // namespace fennowick::core::features::yaml_record
