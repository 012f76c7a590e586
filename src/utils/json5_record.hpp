// Reading the program's records from JSON5 values: each known field at most
// once, unknown fields skipped, and faults that name what was found, what was
// expected and where.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <json5/position.hpp>
#include <json5/value.hpp>

#include "utils/error.hpp"

namespace fennowick::utils::json5_record {

/// Throws an `Error` holding `message` followed by " at line L column C".
[[noreturn]] void fail_at(std::string_view message, json5::Position where);

/// Throws "invalid type: {found}, expected {expected}" at `value`: at the last
/// character of a scalar, at the opening bracket of an array or object.
[[noreturn]] void fail_invalid_type(const json5::Value& value, std::string_view expected);

/// Throws "invalid type: {found}, expected {expected}" at `where`.
[[noreturn]] void fail_invalid_type_at(const json5::Value& value, std::string_view expected,
                                       json5::Position where);

/// Where a strict JSON reader stands when it finds `value` of the wrong kind:
/// after a scalar it has read, just before an array or object it has only
/// peeked at. Never fails.
json5::Position strict_fault_position(const json5::Value& value);

/// Throws "missing field `{field}`" at `record`'s closing brace.
[[noreturn]] void fail_missing_field(const json5::Value& record, std::string_view field);

/// The members of `value`; throws the invalid-type error naming `expected`
/// when it is not an object.
const json5::Value::Object& expect_object(const json5::Value& value, std::string_view expected);

/// Whether `value` is null, which optional fields read as absent.
inline bool is_null(const json5::Value& value) {
  return value.kind() == json5::Kind::null;
}

/// `read(value)`, or absent when `value` is null; throws what `read` throws.
template <class Read>
auto read_optional(const json5::Value& value, Read&& read) -> std::optional<decltype(read(value))> {
  if (is_null(value)) return std::nullopt;
  return read(value);
}

/// The string `value`; otherwise throws the invalid-type error.
std::string read_string(const json5::Value& value);

/// The boolean `value`; otherwise throws the invalid-type error.
bool read_bool(const json5::Value& value);

/// The whole number `value` from 0 to 2^64-1; throws the invalid-type error
/// for anything but an integer and "invalid value" for a negative one.
std::uint64_t read_u64(const json5::Value& value);

/// The array of strings `value`, in order; throws the invalid-type error for
/// another value or element.
std::vector<std::string> read_string_list(const json5::Value& value);

/// The object of strings `value`; of a repeated key the later value wins.
/// Throws the invalid-type error for another value or member value.
std::map<std::string, std::string> read_string_map(const json5::Value& value);

/// One known field of a record: its key and what reads its value.
struct Field {
  std::string_view key;
  std::function<void(const json5::Value&)> read;
};

/// The field `key` read into `slot` by `read(value)`; null is read too.
template <class T, class Read>
Field field(std::string_view key, std::optional<T>& slot, Read read) {
  return {key, [&slot, read](const json5::Value& value) { slot = read(value); }};
}

/// The field `key` read into `slot` by `read(value)`, null counting as absent.
template <class T, class Read>
Field optional_field(std::string_view key, std::optional<T>& slot, Read read) {
  return {key, [&slot, read](const json5::Value& value) { slot = read_optional(value, read); }};
}

/// Reads `members` in document order: a member whose key is in `fields` goes
/// to that field's reader, any other is skipped. Throws "duplicate field
/// `{key}`" at the second of a listed key, and what a reader throws.
void read_fields(const json5::Value::Object& members, std::initializer_list<Field> fields);

/// A member `read_fields` could not read: its key and the fault's message.
struct FieldFault {
  std::string key;
  std::string message;
};

/// `read_fields`, with the first fault returned instead of thrown; absent
/// when every listed member read. Throws nothing but what is not an `Error`.
std::optional<FieldFault> read_fields_or_fault(const json5::Value::Object& members,
                                               std::initializer_list<Field> fields);

}  // namespace fennowick::utils::json5_record
