/*
 * Compares two JSON values as YAML values by dispatching on their kind: integers across signed and
 * unsigned storage, floats with NaN equal to NaN, objects key by key in either order, arrays
 * element by element, each recursing into equal for nested values; other kinds fall back to
 * nlohmann's own ==.
 */
#include "yamlio/equal.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace yamlio {
namespace {

using nlohmann::ordered_json;
using Member = std::pair<const std::string, ordered_json>;

bool integers_equal(const ordered_json& a, const ordered_json& b) {
  // Both signed and unsigned integers pass is_number_integer, so the unsigned check separates
  // them.
  bool a_signed = a.is_number_integer() && !a.is_number_unsigned();
  bool b_signed = b.is_number_integer() && !b.is_number_unsigned();
  if (a_signed == b_signed) return a == b;
  // A negative signed value never equals an unsigned one; otherwise compare as unsigned.
  const ordered_json& s = a_signed ? a : b;
  const ordered_json& u = a_signed ? b : a;
  std::int64_t signed_value = s.get<std::int64_t>();
  // For -1 against 18446744073709551615 the >= 0 test answers false; without it the cast would
  // turn -1 into that same unsigned value.
  return signed_value >= 0 && static_cast<std::uint64_t>(signed_value) == u.get<std::uint64_t>();
}

bool floats_equal(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

// Pointers into the object are sorted by key, so members are never copied.
std::vector<const Member*> sorted_members(const ordered_json& object) {
  std::vector<const Member*> members;
  members.reserve(object.size());
  for (const Member& member : object.get_ref<const ordered_json::object_t&>()) {
    members.push_back(&member);
  }
  std::sort(members.begin(), members.end(),
            [](const Member* x, const Member* y) { return x->first < y->first; });
  return members;
}

bool objects_equal(const ordered_json& a, const ordered_json& b) {
  // Sizes must match first: std::equal with three iterators reads b only as far as a's length.
  if (a.size() != b.size()) return false;
  const auto& a_members = a.get_ref<const ordered_json::object_t&>();
  const auto& b_members = b.get_ref<const ordered_json::object_t&>();
  // Same key order is the common case and needs no lookup.
  bool same_order = std::equal(a_members.begin(), a_members.end(), b_members.begin(),
                               [](const Member& x, const Member& y) { return x.first == y.first; });
  if (same_order) {
    return std::equal(a_members.begin(), a_members.end(), b_members.begin(),
                      [](const Member& x, const Member& y) { return equal(x.second, y.second); });
  }
  // Fallback for differing order: {x, y} against {y, x} sorts both to x, y and compares pairwise.
  auto a_sorted = sorted_members(a);
  auto b_sorted = sorted_members(b);
  return std::equal(a_sorted.begin(), a_sorted.end(), b_sorted.begin(),
                    [](const Member* x, const Member* y) {
                      return x->first == y->first && equal(x->second, y->second);
                    });
}

bool arrays_equal(const ordered_json& a, const ordered_json& b) {
  // Size first for the same reason as in objects_equal.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), equal);
}

}  // namespace

bool equal(const ordered_json& a, const ordered_json& b) {
  // Checked before the type test, because signed and unsigned integers have different value_t; an
  // integer against a float then differs by type, so 1 never equals 1.0.
  if (a.is_number_integer() && b.is_number_integer()) return integers_equal(a, b);
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case ordered_json::value_t::number_float:
      // Plain == already makes 0.0 equal -0.0; only NaN needs the extra case.
      return floats_equal(a.get<double>(), b.get<double>());
    case ordered_json::value_t::object:
      return objects_equal(a, b);
    case ordered_json::value_t::array:
      return arrays_equal(a, b);
    default:
      // Null, booleans, strings (byte for byte) and binary values use nlohmann's ==.
      return a == b;
  }
}

}  // namespace yamlio
