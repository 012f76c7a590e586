/*
 * Converts a parsed Value tree to nlohmann::ordered_json by visiting each node's variant
 * alternative, recursing through convert for array elements and member values. Objects keep source
 * order and collapse repeated keys, so {"a":1,"b":2,"a":3} becomes {"a":3,"b":2}.
 */
#include "json5/to_json.hpp"

#include <unordered_map>

namespace json5 {
namespace {

using Json = nlohmann::ordered_json;

// Objects up to this size find a repeated key by a linear scan; larger ones use a hash index.
constexpr std::size_t linear_lookup_limit = 16;

// Declared first because convert_object and Convert call it recursively.
Json convert(const Value& value);

Json convert_object(const Value::Object& members) {
  Json out = Json::object();
  auto& entries = out.get_ref<Json::object_t&>();
  // ordered_map's own insertion searches linearly; append through its vector and index keys here.
  auto& list = static_cast<Json::object_t::Container&>(entries);
  list.reserve(members.size());
  // Keys are views into members, which outlive the map. A new key is indexed at list.size(), the
  // slot that emplace_back below will fill.
  std::unordered_map<std::string_view, std::size_t> index;
  const bool indexed = members.size() > linear_lookup_limit;
  for (const Member& member : members) {
    std::size_t found = list.size();
    if (indexed) {
      const auto [place, inserted] = index.try_emplace(member.key, list.size());
      if (!inserted) found = place->second;
    } else {
      // Stops at the first match; keys in list are distinct, so that match is the only one.
      for (std::size_t i = 0; i < list.size() && found == list.size(); ++i) {
        if (list[i].first == member.key) found = i;
      }
    }
    if (found < list.size()) {
      list[found].second = convert(member.value);
    } else {
      list.emplace_back(member.key, convert(member.value));
    }
  }
  return out;
}

struct Convert {
  Json operator()(std::nullptr_t) const { return nullptr; }
  Json operator()(bool value) const { return value; }
  Json operator()(std::int64_t value) const { return value; }
  Json operator()(std::uint64_t value) const { return value; }
  Json operator()(double value) const { return value; }
  Json operator()(const std::string& value) const { return value; }
  Json operator()(const Value::Array& items) const {
    Json out = Json::array();
    auto& list = out.get_ref<Json::array_t&>();
    list.reserve(items.size());
    for (const Value& item : items)
      list.push_back(convert(item));
    return out;
  }
  Json operator()(const Value::Object& members) const { return convert_object(members); }
};

Json convert(const Value& value) {
  return std::visit(Convert{}, value.data);
}

}  // namespace

nlohmann::ordered_json to_json(const Value& value) {
  return convert(value);
}

nlohmann::ordered_json parse_json(std::string_view text, Grammar grammar) {
  return to_json(parse(text, grammar));
}

}  // namespace json5
