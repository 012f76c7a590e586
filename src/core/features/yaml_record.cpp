/*
 * Implements the typed readers that turn a YAML-loaded JSON value into record fields, with fault
 * messages worded as the JSON5 reader words what it found. `read_fields` walks the mapping's keys
 * in document order and hands each known key to its `Field` reader. The scalar and container
 * readers check the type first and throw through `invalid_type`, which prefixes the key.
 */
#include "core/features/yaml_record.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <json5/value.hpp>

namespace fennowick::core::features::yaml_record {
namespace {

// The value in the words of an invalid-type error: the same words as the
// JSON5 reader's.
std::string describe(const Json& value) {
  // Only the kind and the scalar value shape the words: arrays and objects are described as empty,
  // and a null leaves `data` default-constructed.
  json5::Value::Data data;
  if (value.is_boolean()) data = value.get<bool>();
  if (value.is_number_integer()) data = value.get<std::int64_t>();
  // nlohmann also reports unsigned numbers as integers, so this later test overwrites the signed
  // reading with the exact unsigned value.
  if (value.is_number_unsigned()) data = value.get<std::uint64_t>();
  if (value.is_number_float()) data = value.get<double>();
  if (value.is_string()) data = value.get<std::string>();
  if (value.is_array()) data = json5::Value::Array{};
  if (value.is_object()) data = json5::Value::Object{};
  return json5::unexpected(json5::Value{std::move(data), {}, {}});
}

Error invalid_type(std::string_view key, const Json& value, std::string_view expected) {
  return Error(fmt::format("{}: invalid type: {}, expected {}", key, describe(value), expected));
}

}  // namespace

const Json& expect_mapping(const Json& value, std::string_view expected) {
  if (!value.is_object()) {
    throw Error(fmt::format("invalid type: {}, expected {}", describe(value), expected));
  }
  return value;
}

void fail_missing_field(std::string_view field) {
  throw Error(fmt::format("missing field `{}`", field));
}

std::string read_string(std::string_view key, const Json& value) {
  if (!value.is_string()) throw invalid_type(key, value, "a string");
  return value.get<std::string>();
}

bool read_bool(std::string_view key, const Json& value) {
  if (!value.is_boolean()) throw invalid_type(key, value, "a boolean");
  return value.get<bool>();
}

std::vector<std::string> read_string_list(std::string_view key, const Json& value) {
  if (!value.is_array()) throw invalid_type(key, value, "a sequence");
  std::vector<std::string> list;
  list.reserve(value.size());
  for (const Json& element : value)
    list.push_back(read_string(key, element));
  return list;
}

std::map<std::string, std::string> read_string_map(std::string_view key, const Json& value) {
  if (!value.is_object()) throw invalid_type(key, value, "a map");
  std::map<std::string, std::string> map;
  for (auto it = value.begin(); it != value.end(); ++it) {
    // The `std::map` sorts the entries by key, dropping the document's order.
    map.emplace(it.key(), read_string(key, it.value()));
  }
  return map;
}

void read_fields(const Json& mapping, std::initializer_list<Field> fields) {
  for (auto it = mapping.begin(); it != mapping.end(); ++it) {
    // Linear search per document key; an unknown key is skipped, and a key listed twice in
    // `fields` is read only into the first match.
    const auto field = std::find_if(fields.begin(), fields.end(),
                                    [&](const Field& f) { return f.key == it.key(); });
    if (field != fields.end()) field->read(it.value());
  }
}

}  // namespace fennowick::core::features::yaml_record
