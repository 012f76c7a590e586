#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <json5/position.hpp>

namespace json5 {

/// The kind of a value; the order matches the alternatives of Value::Data.
enum class Kind { null, boolean, integer, unsigned_integer, floating, string, array, object };

struct Member;

/// One value of a parsed text with the place it was read from.
/// Integers that fit in int64 are `integer`; larger ones that fit in uint64 are
/// `unsigned_integer`; every other number is `floating`. Strings hold valid UTF-8.
class Value {
 public:
  using Array = std::vector<Value>;
  /// Members in source order, repeated keys included.
  using Object = std::vector<Member>;
  using Data = std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string,
                            Array, Object>;

  Data data;
  /// Position of the value's first character.
  Position begin;
  /// Position of the last character read for the value (its closing quote or bracket).
  Position end;

  /// Returns the kind of data.
  Kind kind() const noexcept { return static_cast<Kind>(data.index()); }

  /// Returns the boolean; throws std::bad_variant_access for another kind (as do the others).
  bool boolean() const { return std::get<bool>(data); }
  /// Returns the signed integer.
  std::int64_t integer() const { return std::get<std::int64_t>(data); }
  /// Returns the unsigned integer (always above INT64_MAX).
  std::uint64_t unsigned_integer() const { return std::get<std::uint64_t>(data); }
  /// Returns the floating-point number.
  double floating() const { return std::get<double>(data); }
  /// Returns the string.
  const std::string& string() const { return std::get<std::string>(data); }
  /// Returns the array's elements.
  const Array& array() const { return std::get<Array>(data); }
  /// Returns the object's members.
  const Object& object() const { return std::get<Object>(data); }
};

/// One object member: the decoded key, where the key stands, and the value.
struct Member {
  std::string key;
  /// Position of the key's first character (its opening quote if quoted).
  Position key_begin;
  /// Position of the key's last character.
  Position key_end;
  Value value;
};

/// Returns the value as an "invalid type" message names it: null, boolean `true`,
/// integer `5`, floating point `1.5`, string "yes", sequence, map.
std::string unexpected(const Value& value);

}  // namespace json5
