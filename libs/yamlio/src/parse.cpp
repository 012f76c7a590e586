/*
 * Turns YAML text into an ordered JSON value: parse_at tries the simple reader first, else
 * yaml-cpp's parser feeds events to a Builder. The Builder keeps a stack of open collections; each
 * finished node joins the collection on top, under its pending key in a mapping, or becomes the
 * result once the stack is empty. Anchored values are copied into a table for aliases, each copy
 * charged to a byte budget derived from the text's size. Builder errors and yaml-cpp errors both
 * become Error with lines offset by first_line.
 */
#include "yamlio/parse.hpp"

#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include "key_set.hpp"
#include "parse_at.hpp"
#include "scalar.hpp"
#include "simple_reader.hpp"

namespace yamlio {
namespace {

using detail::PlainKind;
using nlohmann::ordered_json;

constexpr std::string_view core_tag_prefix = "tag:yaml.org,2002:";

std::string position(const YAML::Mark& mark, int first_line) {
  if (mark.is_null()) return "";
  return " at line " + std::to_string(mark.line + first_line) + ", column " +
         std::to_string(mark.column + 1);
}

// An open collection: its anchor and start mark are applied only on close, and a mapping also
// holds its pending key and the keys used so far.
struct Frame {
  ordered_json value;
  YAML::Mark mark;
  YAML::anchor_t anchor;
  std::optional<std::string> key;  // set between a mapping key and its value
  detail::KeySet keys;
};

// The bytes a copy of the value adds: one per node, plus the text of every string and key, so
// that copies of one long string weigh as much as the text they stand for.
std::size_t expanded_size(const ordered_json& value) {
  if (value.is_string()) return 1 + value.get_ref<const std::string&>().size();
  // For example {"ab": "xyz"} weighs 1 + 2 + (1 + 3) = 7.
  std::size_t size = 1;
  if (value.is_object()) {
    for (const auto& [key, child] : value.items())
      size += key.size() + expanded_size(child);
  } else if (value.is_array()) {
    for (const auto& child : value)
      size += expanded_size(child);
  }
  return size;
}

// Builds the JSON value from yaml-cpp's parse events.
class Builder : public YAML::EventHandler {
 public:
  Builder(int first_line, std::size_t copy_budget)
      : first_line_(first_line), copy_budget_(copy_budget), copy_left_(copy_budget) {}

  ordered_json take_result() { return std::move(result_); }

  void OnDocumentStart(const YAML::Mark& mark) override {
    // The first document passes; a later one throws before any of its content is built.
    if (++documents_ > 1) fail(mark, "a second YAML document is not supported");
  }
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    if (expects_key()) fail(mark, "a null mapping key is not supported");
    add(mark, nullptr, anchor);
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    if (expects_key()) fail(mark, "an alias as mapping key is not supported");
    // A node enters anchors_ only once complete, so an alias within its own anchored node finds
    // nothing.
    auto found = anchors_.find(anchor);
    if (found == anchors_.end())
      fail(mark, "an alias inside the node it refers to is not supported");
    // Each alias pays for a full copy; anchor 0 keeps the copy from being recorded again.
    spend(mark, found->second.size);
    add(mark, found->second.value, 0);
  }

  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& text) override {
    // Keys are typed too, so a bad tag or an over-64-bit integer fails even as a key, though the
    // key keeps its raw text.
    ordered_json value = scalar(mark, tag, text);
    if (!expects_key()) {
      add(mark, std::move(value), anchor);
      return;
    }
    // Raw text is compared, so keys '1' and '01' both pass.
    if (!stack_.back().keys.insert(text)) fail(mark, "duplicate mapping key '" + text + "'");
    remember(mark, anchor, value);
    stack_.back().key = text;
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    open(mark, tag, "seq", ordered_json::array(), anchor);
  }
  void OnSequenceEnd() override { close(); }

  void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    open(mark, tag, "map", ordered_json::object(), anchor);
  }
  void OnMapEnd() override { close(); }

 private:
  [[noreturn]] void fail(const YAML::Mark& mark, const std::string& what) const {
    throw Error("invalid YAML" + position(mark, first_line_) + ": " + what);
  }

  bool expects_key() const {
    return !stack_.empty() && stack_.back().value.is_object() && !stack_.back().key;
  }

  ordered_json scalar(const YAML::Mark& mark, const std::string& tag, const std::string& text) {
    // '!' and !!str keep the text; '?' types it by its form; any other tag must be a core tag
    // whose kind the text matches.
    if (tag == "!" || tag == std::string(core_tag_prefix) + "str") return text;
    PlainKind kind = detail::classify_plain(text);
    if (tag != "?") {
      static const std::unordered_map<std::string, PlainKind> core_tags = {
          {"null", PlainKind::null},
          {"bool", PlainKind::boolean},
          {"int", PlainKind::integer},
          {"float", PlainKind::floating}};
      auto found = tag.starts_with(core_tag_prefix)
                       ? core_tags.find(tag.substr(core_tag_prefix.size()))
                       : core_tags.end();
      if (found == core_tags.end()) fail(mark, "unsupported tag '" + tag + "'");
      // An integer written in decimal is also a valid float.
      if (found->second == PlainKind::floating && detail::is_float_text(text)) {
        kind = PlainKind::floating;
      }
      // For example !!float 3 becomes 3.0, while !!int 3.5 and !!bool yes fail, as '3.5'
      // classifies floating and 'yes' a string.
      if (found->second != kind) fail(mark, "'" + text + "' is not a valid !!" + found->first);
    }
    auto value = detail::plain_value(text, kind);
    if (!value) fail(mark, "integer " + text + " does not fit in 64 bits");
    return std::move(*value);
  }

  void open(const YAML::Mark& mark, const std::string& tag, std::string_view core_name,
            ordered_json empty, YAML::anchor_t anchor) {
    if (expects_key()) fail(mark, "a mapping key must be a scalar");
    // Collections accept no tag, '?', '!' or their own core tag, !!seq or !!map.
    bool plain_tag = tag == "?" || tag == "!" || tag.empty();
    if (!plain_tag && tag != std::string(core_tag_prefix) + std::string(core_name)) {
      fail(mark, "unsupported tag '" + tag + "'");
    }
    // Refused here, before the reader's own recursion gets near its limit.
    if (stack_.size() >= max_depth) {
      fail(mark, "nesting deeper than " + std::to_string(max_depth) + " levels");
    }
    stack_.push_back(Frame{std::move(empty), mark, anchor, std::nullopt, detail::KeySet()});
  }

  void close() {
    // Moved out first, since pop_back destroys the frame.
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    add(frame.mark, std::move(frame.value), frame.anchor);
  }

  void add(const YAML::Mark& mark, ordered_json value, YAML::anchor_t anchor) {
    remember(mark, anchor, value);
    if (stack_.empty()) {
      result_ = std::move(value);
      return;
    }
    Frame& parent = stack_.back();
    if (parent.value.is_array()) {
      parent.value.push_back(std::move(value));
      return;
    }
    // Keys are unique already: append without the object's own linear lookup.
    auto& members = parent.value.get_ref<ordered_json::object_t&>();
    // Every path into add refuses or diverts a value while the top mapping expects a key, so
    // parent.key is set here.
    members.emplace_back(std::move(*parent.key), std::move(value));
    parent.key.reset();
  }

  void remember(const YAML::Mark& mark, YAML::anchor_t anchor, const ordered_json& value) {
    if (anchor == 0) return;
    std::size_t size = expanded_size(value);
    spend(mark, size);
    // A reused anchor id overwrites the entry; the definition is charged once, here, and each
    // alias again.
    anchors_[anchor] = Anchored{value, size};
  }

  // Anchors and aliases copy values; the budget keeps a small text from expanding without bound.
  void spend(const YAML::Mark& mark, std::size_t size) {
    // For example, with 100 bytes left a 60-byte anchor leaves 40, and an alias to it then fails.
    if (size > copy_left_) {
      fail(mark, "aliases expand to more than " + std::to_string(copy_budget_) + " bytes");
    }
    copy_left_ -= size;
  }

  struct Anchored {
    ordered_json value;
    std::size_t size;
  };

  int first_line_;
  std::size_t copy_budget_;
  std::size_t copy_left_;
  int documents_ = 0;
  std::vector<Frame> stack_;
  std::unordered_map<YAML::anchor_t, Anchored> anchors_;
  ordered_json result_;
};

}  // namespace

namespace detail {

ordered_json parse_at(std::string_view text, int first_line) {
  // Any text outside the simple subset, valid or not, falls through to the full reader.
  if (auto simple = read_simple(text)) return std::move(*simple);
  return parse_full(text, first_line);
}

ordered_json parse_full(std::string_view text, int first_line) {
  std::istringstream input{std::string(text)};
  // In bytes: room for a text's aliases to repeat it a few times over, never for it to square.
  Builder builder(first_line, 4 * text.size() + 100000);
  try {
    YAML::Parser parser(input);
    while (parser.HandleNextDocument(builder)) {
    }
  } catch (const YAML::Exception& e) {
    // yaml-cpp's errors get the same prefix and line offset as the builder's.
    throw Error("invalid YAML" + position(e.mark, first_line) + ": " + e.msg);
  }
  return builder.take_result();
}

}  // namespace detail

ordered_json parse(std::string_view text) {
  return detail::parse_at(text, 1);
}

}  // namespace yamlio
