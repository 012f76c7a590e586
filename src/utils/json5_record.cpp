/*
 * Reads program records from parsed JSON5 values and turns every fault into an Error whose message
 * ends with the fault's line and column. The throwing and the fault-returning entry points share
 * walk_fields, which sends each listed member to its reader. The typed readers report a wrong kind
 * through fail_invalid_type, which picks the position.
 */
#include "utils/json5_record.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace fennowick::utils::json5_record {
namespace {

// Scalars are pointed at by their last character, as a reader does that has
// just consumed them; containers by their opening bracket.
json5::Position type_error_position(const json5::Value& value) {
  const json5::Kind kind = value.kind();
  return kind == json5::Kind::array || kind == json5::Kind::object ? value.begin : value.end;
}

// Reads `members` by `fields`; `reading` points at the member being read
// while its key is checked and its reader runs.
void walk_fields(const json5::Value::Object& members, std::initializer_list<Field> fields,
                 const json5::Member*& reading) {
  // One flag per listed field, by its index in `fields`, so a second member with the same key is
  // caught; keys that are not listed may repeat freely.
  std::vector<bool> seen(fields.size(), false);
  for (const json5::Member& member : members) {
    const auto field = std::find_if(fields.begin(), fields.end(),
                                    [&](const Field& f) { return f.key == member.key; });
    if (field == fields.end()) continue;
    // Set before the duplicate check, so a duplicate fault is also reported under that member's
    // key.
    reading = &member;
    const auto index = static_cast<std::size_t>(field - fields.begin());
    if (seen[index]) fail_at("duplicate field `" + member.key + "`", member.key_end);
    seen[index] = true;
    field->read(member.value);
  }
}

}  // namespace

void read_fields(const json5::Value::Object& members, std::initializer_list<Field> fields) {
  const json5::Member* reading = nullptr;
  walk_fields(members, fields, reading);
}

std::optional<FieldFault> read_fields_or_fault(const json5::Value::Object& members,
                                               std::initializer_list<Field> fields) {
  const json5::Member* reading = nullptr;
  try {
    walk_fields(members, fields, reading);
  } catch (const Error& e) {
    // `reading` names the member whose key check or reader threw; the empty key covers the case
    // where it is still null.
    return FieldFault{reading != nullptr ? reading->key : std::string(), e.what()};
  }
  return std::nullopt;
}

void fail_at(std::string_view message, json5::Position where) {
  // Message and position are joined with nothing between them; at_position supplies its own
  // leading text.
  throw Error(fmt::format("{}{}", message, json5::at_position(where)));
}

void fail_invalid_type(const json5::Value& value, std::string_view expected) {
  fail_invalid_type_at(value, expected, type_error_position(value));
}

void fail_invalid_type_at(const json5::Value& value, std::string_view expected,
                          json5::Position where) {
  fail_at(fmt::format("invalid type: {}, expected {}", json5::unexpected(value), expected), where);
}

json5::Position strict_fault_position(const json5::Value& value) {
  const json5::Kind kind = value.kind();
  if (kind != json5::Kind::array && kind != json5::Kind::object) return value.end;
  return {value.begin.line, value.begin.column - 1};
}

void fail_missing_field(const json5::Value& record, std::string_view field) {
  // Pointed at the record's end, since a field is known to be absent only once every member has
  // been read.
  fail_at(fmt::format("missing field `{}`", field), record.end);
}

const json5::Value::Object& expect_object(const json5::Value& value, std::string_view expected) {
  // Returns only for objects; for anything else fail_invalid_type throws first.
  if (value.kind() != json5::Kind::object) fail_invalid_type(value, expected);
  return value.object();
}

std::string read_string(const json5::Value& value) {
  if (value.kind() != json5::Kind::string) fail_invalid_type(value, "a string");
  return value.string();
}

bool read_bool(const json5::Value& value) {
  if (value.kind() != json5::Kind::boolean) fail_invalid_type(value, "a boolean");
  return value.boolean();
}

std::uint64_t read_u64(const json5::Value& value) {
  switch (value.kind()) {
    case json5::Kind::unsigned_integer:
      return value.unsigned_integer();
    case json5::Kind::integer:
      // A negative integer fails with its value in the message, so -3 gives "invalid value:
      // integer `-3`, expected u64".
      if (value.integer() < 0) {
        fail_at(fmt::format("invalid value: integer `{}`, expected u64", value.integer()),
                value.end);
      }
      return static_cast<std::uint64_t>(value.integer());
    default:
      // fail_invalid_type never returns, so no value is needed after the switch.
      fail_invalid_type(value, "u64");
  }
}

std::vector<std::string> read_string_list(const json5::Value& value) {
  if (value.kind() != json5::Kind::array) fail_invalid_type(value, "a sequence");
  std::vector<std::string> list;
  list.reserve(value.array().size());
  for (const json5::Value& element : value.array())
    list.push_back(read_string(element));
  return list;
}

std::map<std::string, std::string> read_string_map(const json5::Value& value) {
  std::map<std::string, std::string> map;
  for (const json5::Member& member : expect_object(value, "a map")) {
    // A later member with the same key overwrites the earlier one.
    map.insert_or_assign(member.key, read_string(member.value));
  }
  return map;
}

}  // namespace fennowick::utils::json5_record
