/*
 * Converts JSON values for output: HTML-escaping text, producing the text form a value is written
 * as, and deciding whether a value counts as true.
 */
#include "text.hpp"

#include <nlohmann/json.hpp>

namespace hbs::detail {

void append_escaped(std::string& out, std::string_view text) {
  // `run` marks the start of the text not yet copied, so unchanged spans are appended whole and
  // only special characters become entities; "a<b" is appended as "a", "&lt;", "b".
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view entity;
    switch (text[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '"':
        entity = "&quot;";
        break;
      case '\'':
        entity = "&#x27;";
        break;
      case '`':
        entity = "&#x60;";
        break;
      case '=':
        entity = "&#x3D;";
        break;
      default:
        continue;
    }
    out.append(text.substr(run, i - run));
    out.append(entity);
    run = i + 1;
  }
  out.append(text.substr(run));
}

void append_text(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      out += value.get_ref<const std::string&>();
      return;
    case Json::value_t::null:
    case Json::value_t::discarded:
      return;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    // Elements go through the same rules joined by ", ", so [1, "a", null] writes "[1, a, ]"; a
    // nested object writes "[object]".
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& element : value) {
        if (!first) out += ", ";
        first = false;
        append_text(out, element);
      }
      out += ']';
      return;
    }
    case Json::value_t::object:
      out += "[object]";
      return;
    // Numbers, and any other remaining type, use JSON's own serialization.
    default:
      out += value.dump();
      return;
  }
}

bool is_truthy(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return false;
    case Json::value_t::boolean:
      return value.get<bool>();
    case Json::value_t::string:
      return !value.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
      return !value.empty();
    // Floats are compared as doubles, so both 0.0 and -0.0 are false.
    case Json::value_t::number_float:
      return value.get<double>() != 0.0;
    default:
      // Integers land here and are false only when zero.
      return value != 0;
  }
}

}  // namespace hbs::detail

namespace hbs {

// Public form of append_text that builds and returns a fresh string.
std::string text_form(const Json& value) {
  std::string out;
  detail::append_text(out, value);
  return out;
}

}  // namespace hbs
