/*
 * Merges rendered strict JSON into an existing JSONC text through the jsonc editor, so comments
 * and untouched text stay. Each rendered value travels from JSON to a `JsoncValue`, where numbers
 * become their dumped text, and then back to editor JSON, where that text is read again as strict
 * JSON. The rendered top level must be an object, and so must the existing document's root.
 */
#include <jsonc/document.hpp>

#include "utils/error.hpp"
#include "utils/json_fwd.hpp"
#include "utils/merge.hpp"
#include "utils/merge_formats.hpp"

namespace fennowick::utils::merge {
namespace {

// The editor takes its values as JSON; a number's text is the JSON writer's,
// so reading it back gives the same number.
Json to_editor_value(const JsoncValue& value) {
  struct Visitor {
    Json operator()(std::nullptr_t) const { return nullptr; }
    Json operator()(bool b) const { return b; }
    // Reading the writer's own text keeps the number's kind: "1.0" comes back as a float, not the
    // integer 1.
    Json operator()(const JsoncValue::Number& n) const { return read_strict_json(n.text); }
    Json operator()(const std::string& s) const { return s; }
    Json operator()(const JsoncValue::Array& items) const {
      Json out = Json::array();
      for (const JsoncValue& item : items)
        out.push_back(to_editor_value(item));
      return out;
    }
    Json operator()(const JsoncValue::Object& members) const {
      Json out = Json::object();
      // The ordered object is a vector of pairs, so appending keeps the members in their source
      // order.
      auto& object = out.get_ref<Json::object_t&>();
      object.reserve(members.size());
      for (const auto& [key, item] : members)
        object.emplace_back(key, to_editor_value(item));
      return out;
    }
  };
  return std::visit(Visitor{}, value.value);
}

}  // namespace

jsonc::Document parse_existing_jsonc(std::string_view existing) {
  try {
    return jsonc::Document::parse(existing);
  } catch (const jsonc::Error& e) {
    // Only jsonc's own errors are rewrapped; any other exception passes through unchanged.
    throw jsonc_parse_error(e);
  }
}

JsoncValue json_to_jsonc_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      // A discarded value becomes null.
      return {nullptr};
    case Json::value_t::boolean:
      return {value.get<bool>()};
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      // `dump` gives the number's JSON text, such as "-3" or "1.0".
      return {JsoncValue::Number{value.dump()}};
    case Json::value_t::string:
      return {value.get<std::string>()};
    case Json::value_t::array: {
      JsoncValue::Array items;
      items.reserve(value.size());
      for (const Json& item : value)
        items.push_back(json_to_jsonc_value(item));
      return {std::move(items)};
    }
    case Json::value_t::object: {
      JsoncValue::Object members;
      members.reserve(value.size());
      for (const auto& [key, item] : value.items()) {
        members.emplace_back(key, json_to_jsonc_value(item));
      }
      return {std::move(members)};
    }
    case Json::value_t::binary:
      break;
  }
  return {nullptr};  // binary values never come out of a JSON reader
}

std::string merge_jsonc(std::string_view existing, std::string_view rendered) {
  const Json overlay =
      with_context("failed to parse rendered JSON", [&] { return read_strict_json(rendered); });
  constexpr const char* not_objects = "top-level JSONC merge requires objects";
  // Checked before the existing text is parsed, so a non-object rendered document is reported even
  // when the existing one would not parse.
  if (!overlay.is_object()) throw Error(not_objects);
  jsonc::Document document = parse_existing_jsonc(existing);
  // A null root, as from a document with no value, is refused like a non-object.
  if (document.root() == nullptr || document.root()->kind != jsonc::Kind::object) {
    throw Error(not_objects);
  }
  // No equality test: every rendered property is set.
  for (const auto& [key, value] : overlay.items()) {
    // Each property is replaced or added in place through the editor, so the text around it is
    // kept.
    document.set_property(key, to_editor_value(json_to_jsonc_value(value)));
  }
  return document.print();
}

}  // namespace fennowick::utils::merge
