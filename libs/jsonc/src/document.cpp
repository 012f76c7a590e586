#include "jsonc/document.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <json5/position.hpp>
#include <jsonc/render.hpp>

#include "tree.hpp"
#include "trivia.hpp"

namespace jsonc {
namespace {

constexpr std::string_view indent_unit = "  ";

// Returns the one value of `text`, which may have white space around it but nothing else.
Node parse_value(std::string_view text) {
  detail::Tree tree = detail::parse_tree(text);
  if (!tree.root) {
    throw ParseError("unexpected end of input, expected a value",
                     json5::position_at(text, text.size()));
  }
  if (const std::size_t extra = tree.before.find_first_not_of(" \t\r\n");
      extra != tree.before.npos) {
    throw ParseError("expected a single value", json5::position_at(text, extra));
  }
  if (const std::size_t extra = tree.after.find_first_not_of(" \t\r\n"); extra != tree.after.npos) {
    const std::size_t offset = text.size() - tree.after.size() + extra;
    throw ParseError("expected a single value", json5::position_at(text, offset));
  }
  return std::move(*tree.root);
}

[[noreturn]] void refuse_value(std::string_view name, const std::string& reason) {
  throw Error("cannot set property " + nlohmann::json(std::string(name)).dump() + ": " + reason);
}

std::string too_deep() {
  return "nesting deeper than " + std::to_string(max_depth) + " levels";
}

// Returns how many arrays and objects nest in `node`, itself included (0 for a scalar).
std::size_t node_depth(const Node& node) {
  std::size_t deepest = 0;
  for (const Element& element : node.elements)
    deepest = std::max(deepest, node_depth(element.value));
  return node.kind == Kind::array || node.kind == Kind::object ? deepest + 1 : 0;
}

// Refuses what JSON text cannot hold and what the reader would refuse to read back, `value`
// standing at nesting level `depth`; the walk stops one level past the limit.
void check_writable(const nlohmann::ordered_json& value, std::size_t depth, std::string_view name) {
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (std::isnan(number)) refuse_value(name, "NaN has no JSON form");
    if (std::isinf(number))
      refuse_value(name, number > 0 ? "Infinity has no JSON form" : "-Infinity has no JSON form");
  }
  if (!value.is_structured()) return;
  if (depth > max_depth) refuse_value(name, too_deep());
  for (const auto& child : value)
    check_writable(child, depth + 1, name);
}

// A root property's value stands at level 2, inside the root object.
constexpr std::size_t property_level = 2;

// Returns the part of `trivia` that ends the line it begins on, when it holds a comment (that
// comment belongs to whatever precedes the trivia), else nothing.
std::string line_head(std::string_view trivia) {
  const std::string_view head = trivia.substr(0, detail::line_break_outside_comments(trivia));
  return detail::is_blank(head) ? std::string() : std::string(head);
}

// Returns `trivia` from its first line break outside comments: what precedes that break ends the
// line of a removed property. Trivia without a line break is kept only when blank.
std::string from_line_break(std::string_view trivia) {
  const std::size_t line_break = detail::line_break_outside_comments(trivia);
  if (line_break == std::string_view::npos) {
    return detail::is_blank(trivia) ? std::string(trivia) : std::string();
  }
  return std::string(trivia.substr(line_break));
}

}  // namespace

Document Document::parse(std::string_view text) {
  detail::Tree tree = detail::parse_tree(text);
  Document document;
  document.before_ = std::move(tree.before);
  document.root_ = std::move(tree.root);
  document.after_ = std::move(tree.after);
  const std::size_t line_feed = text.find('\n');
  if (line_feed != text.npos && line_feed > 0 && text[line_feed - 1] == '\r') {
    document.newline_ = "\r\n";
  }
  return document;
}

const Element* Document::find_property(std::string_view name) const {
  if (!root_ || root_->kind != Kind::object) return nullptr;
  for (auto it = root_->elements.rbegin(); it != root_->elements.rend(); ++it) {
    if (it->name == name) return &*it;
  }
  return nullptr;
}

void Document::set_property_text(std::string_view name, std::string_view value_text) {
  Node value = parse_value(value_text);
  root_object();
  if (node_depth(value) + property_level - 1 > max_depth) refuse_value(name, too_deep());
  place_property(name).value = std::move(value);
}

void Document::set_property(std::string_view name, const nlohmann::ordered_json& value) {
  root_object();
  check_writable(value, property_level, name);
  Element& property = place_property(name);
  property.value = parse_value(render_pretty(value, property_indent(property), newline_));
}

bool Document::remove_property(std::string_view name) {
  Node& object = root_object();
  auto& elements = object.elements;
  const auto last_named =
      std::find_if(elements.rbegin(), elements.rend(),
                   [&](const Element& element) { return element.name == name; });
  if (last_named == elements.rend()) return false;
  const auto removed = std::prev(last_named.base());
  if (std::next(removed) != elements.end()) {
    // The next property takes the place: the removed one's line start, its own line's rest.
    Element& next = *std::next(removed);
    const std::size_t line_break = detail::line_break_outside_comments(next.before);
    next.before = line_break == std::string::npos
                      ? removed->before
                      : line_head(removed->before) + next.before.substr(line_break);
  } else {
    // The last one goes: the previous property (if any) ends the list as the removed one did.
    std::string head = line_head(removed->before);
    std::string rest =
        removed->comma ? object.before_close : removed->after_value + object.before_close;
    if (removed != elements.begin()) {
      Element& previous = *std::prev(removed);
      previous.comma = removed->comma;
      if (!previous.comma) previous.after_value += std::exchange(head, std::string());
    }
    object.before_close = head + from_line_break(rest);
  }
  elements.erase(removed);
  return true;
}

std::string Document::print() const {
  std::string out = before_;
  if (root_) detail::print_node(*root_, out);
  out += after_;
  return out;
}

Node& Document::root_object() {
  if (!root_ || root_->kind != Kind::object) throw Error("the root value is not an object");
  return *root_;
}

std::string Document::property_indent(const Element& property) const {
  if (detail::has_line_break(property.before)) {
    return std::string(detail::line_indent(property.before));
  }
  return std::string(detail::line_indent(before_));
}

// Finds the property to set, or appends one (holding null) laid out like its siblings.
Element& Document::place_property(std::string_view name) {
  Node& object = root_object();
  for (auto it = object.elements.rbegin(); it != object.elements.rend(); ++it) {
    if (it->name == name) return *it;
  }
  Element added;
  added.key = nlohmann::json(std::string(name))
                  .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  added.name = name;
  added.before_value = std::string(1, ' ');
  added.value.token = std::string("null");
  if (object.elements.empty()) {
    const std::string_view base = detail::line_indent(before_);
    added.before = newline_ + std::string(base) + std::string(indent_unit);
    if (detail::is_blank(object.before_close)) object.before_close = newline_ + std::string(base);
  } else {
    Element& last = object.elements.back();
    // What followed the last value (or its comma) now follows the new comma.
    std::string trailing;
    if (!last.comma) trailing = std::exchange(last.after_value, std::string());
    trailing += std::exchange(object.before_close, std::string());
    last.comma = true;
    if (detail::has_line_break(last.before)) {
      const std::size_t line_break = detail::line_break_outside_comments(trailing);
      std::string head = trailing.substr(0, line_break);
      head.erase(head.find_last_not_of(" \t") + 1);
      added.before = head + newline_ + std::string(detail::line_indent(last.before));
      if (line_break != std::string::npos) object.before_close = trailing.substr(line_break);
    } else {
      added.before = std::string(1, ' ');
      added.after_value = std::move(trailing);
    }
  }
  return object.elements.emplace_back(std::move(added));
}

}  // namespace jsonc
