/*
 * Takes a deploy's merged top-level entries back out of a JSON, JSONC, TOML or YAML target, in one
 * of two ways. remove_merged drops each entry of the rendered text that the target still holds
 * with an equal value. undo_changes works from recorded changes: it drops added entries and
 * restores replaced ones, but only where the current value still hashes to what was merged. Both
 * pick a per-format helper from the path; JSON is rewritten whole, JSONC and TOML go through
 * layout-keeping editors, and YAML is cut byte range by byte range when its entries can be
 * located, and written anew otherwise.
 */
#include "engine/unmerge.hpp"

#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

#include <json5/json5.hpp>
#include <jsonc/document.hpp>
#include <toml++/toml.h>
#include <tomledit/document.hpp>
#include <yamlio/equal.hpp>
#include <yamlio/parse.hpp>
#include <yamlio/write.hpp>

#include "engine/merge_changes.hpp"
#include "utils/error.hpp"
#include "utils/json_fwd.hpp"
#include "utils/merge.hpp"
#include "utils/merge_formats.hpp"
#include "utils/text.hpp"

namespace fennowick::engine::unmerge {

namespace merge = utils::merge;

namespace {

using merge::TreeFormat;

// Every line of `text`, without its line end.
template <class Visit>
void for_each_line(std::string_view text, Visit&& visit) {
  // A trailing line feed yields no extra empty line: "a\n\nb\n" visits "a", "", "b" and stops once
  // the text is used up.
  while (!text.empty()) {
    const std::size_t line_feed = text.find('\n');
    visit(text.substr(0, line_feed));
    // Without this break, npos + 1 wraps to 0, nothing is removed, and the loop would never end.
    if (line_feed == std::string_view::npos) break;
    text.remove_prefix(line_feed + 1);
  }
}

// Whether every line of `rest` that is not blank (nor one of `markers`) stands in `rendered`
// too: comments the rendering brought go with it, the user's own stay.
bool only_rendered_lines(std::string_view rest, std::string_view rendered,
                         std::initializer_list<std::string_view> markers = {}) {
  // The set is seeded with the markers, so YAML's "---" and "..." count as rendered lines; lines
  // compare trimmed, so a change of indentation alone does not make a line the user's.
  std::unordered_set<std::string_view> lines(markers);
  for_each_line(rendered, [&](std::string_view line) { lines.insert(utils::text::trim(line)); });
  bool only = true;
  for_each_line(rest, [&](std::string_view line) {
    const std::string_view trimmed = utils::text::trim(line);
    // Blank lines never count against the result; any other line unknown to the rendering makes it
    // false.
    if (!trimmed.empty() && !lines.contains(trimmed)) only = false;
  });
  return only;
}

// Takes out of `document` every member of `rendered` it holds with an equal value; returns
// their keys.
std::set<std::string, std::less<>> take_out_equal(Json& document, const Json& rendered) {
  std::set<std::string, std::less<>> taken;
  for (const auto& [key, value] : rendered.items()) {
    const auto found = document.find(key);
    // Only top-level members are compared; a key the document lacks, or holds with a different
    // value, stays where it is.
    if (found == document.end() || !yamlio::equal(*found, value)) continue;
    document.erase(found);
    taken.insert(key);
  }
  return taken;
}

Remainder remove_json(std::string_view existing, std::string_view rendered) {
  auto [document, overlay] = merge::read_objects(merge::json_format, existing, rendered);
  const std::size_t removed = take_out_equal(document, overlay).size();
  // Nothing taken keeps the exact input bytes; `empty` still reflects the parsed document, so an
  // existing `{}` reports empty.
  if (removed == 0) return {std::string(existing), 0, document.empty()};
  // Written as the merge writes it: strict JSON holds no layout worth keeping.
  return {document.dump(2), removed, document.empty()};
}

// `existing` without the entries named `taken`, every other byte kept; nothing when the
// entries cannot be told apart or the rest would not read back as `left`.
std::optional<std::string> cut_yaml_entries(std::string_view existing, const Json& left,
                                            const std::set<std::string, std::less<>>& taken) {
  // Each entry carries the byte range [begin, end) of one top-level key; no entries means the
  // layout could not be split per key.
  const auto entries = merge::yaml_entries(existing);
  if (!entries) return std::nullopt;
  std::string out;
  std::size_t copied = 0;
  for (const merge::YamlEntry& entry : *entries) {
    // Copies the bytes between taken entries. With a at [0,5), b at [5,10), c at [10,15) and only
    // b taken, bytes 0 to 5 are copied, `copied` jumps to 10, and the tail from 10 follows.
    // Entries must come in text order, since `entry.begin - copied` assumes begin is not before
    // copied.
    if (!taken.contains(entry.key)) continue;
    out.append(existing.substr(copied, entry.begin - copied));
    copied = entry.end;
  }
  out.append(existing.substr(copied));
  // The cut text is parsed back so that a range that missed part of an entry, or swallowed a
  // neighbour, is caught rather than written.
  try {
    const Json back = yamlio::parse(out);
    const bool same =
        left.empty() ? back.is_null() || back == Json::object() : yamlio::equal(back, left);
    if (!same) return std::nullopt;
  } catch (const yamlio::Error&) {
    return std::nullopt;
  }
  return out;
}

Remainder remove_yaml(std::string_view existing, std::string_view rendered) {
  auto [document, overlay] = merge::read_objects(merge::yaml_format, existing, rendered);
  const auto taken = take_out_equal(document, overlay);
  if (taken.empty()) return {std::string(existing), 0, document.empty()};
  // `document` has lost the taken members by now, so the cut text is checked against exactly what
  // should remain.
  std::optional<std::string> text = cut_yaml_entries(existing, document, taken);
  // Without the layout to cut in, the rest is written anew, as the merge writes it.
  if (!text) {
    // An empty remainder becomes an empty string rather than a serialized empty mapping.
    text = with_context(merge::yaml_format.unwritable,
                        [&] { return document.empty() ? std::string() : yamlio::write(document); });
  }
  // Even with no member left, a comment the rendering did not bring keeps the target from counting
  // as empty.
  const bool empty = document.empty() && only_rendered_lines(*text, rendered, {"---", "..."});
  return {std::move(*text), taken.size(), empty};
}

Remainder remove_jsonc(std::string_view existing, std::string_view rendered) {
  const Json overlay = with_context("failed to parse rendered JSON",
                                    [&] { return merge::read_strict_json(rendered); });
  constexpr const char* not_objects = "top-level JSONC merge requires objects";
  if (!overlay.is_object()) throw Error(not_objects);
  jsonc::Document document = merge::parse_existing_jsonc(existing);
  if (document.root() == nullptr || document.root()->kind != jsonc::Kind::object) {
    throw Error(not_objects);
  }
  // The values as a JSONC reader sees them: of a repeated name the last, the one the merge set.
  Json values;
  try {
    // The existing text is parsed a second time, as values, because the editable document is
    // compared through its text layout, not through values.
    values = json5::parse_json(existing, json5::Grammar::json5);
  } catch (const std::exception& e) {
    throw merge::jsonc_parse_error(e);
  }
  std::size_t removed = 0;
  for (const auto& [key, value] : overlay.items()) {
    const auto found = values.find(key);
    if (found == values.end() || !yamlio::equal(*found, value)) continue;
    // Removed by name from the editable document, so comments and layout around other properties
    // stay as written.
    document.remove_property(key);
    ++removed;
  }
  std::string text = removed == 0 ? std::string(existing) : document.print();
  // With no property left, any "/" begins a comment: the rendering, strict JSON, has none.
  const bool empty = document.root()->elements.empty() && text.find('/') == std::string::npos;
  return {std::move(text), removed, empty};
}

// The editor keeps the empty line that stood before a removed table; at the end of the file
// it would be all that is left of it.
std::string without_trailing_empty_lines(std::string text) {
  // Trims a run of trailing line ends down to one: "a = 1\n\n\n" becomes "a = 1\n"; text without a
  // final line end is left alone.
  while (text.ends_with("\n\n"))
    text.pop_back();
  return text;
}

toml::table read_toml_values(std::string_view text, const char* unreadable) {
  return with_context(unreadable, [&] { return toml::parse(text); });
}

Remainder remove_toml(std::string_view existing, std::string_view rendered) {
  constexpr const char* existing_unreadable = "failed to parse existing TOML";
  constexpr const char* rendered_unreadable = "failed to parse rendered TOML";
  tomledit::Document document =
      with_context(existing_unreadable, [&] { return tomledit::Document::parse(existing); });
  const tomledit::Document overlay =
      with_context(rendered_unreadable, [&] { return tomledit::Document::parse(rendered); });
  // The editor documents decide which keys exist and are removed; these parsed tables supply the
  // values that are compared.
  const toml::table values = read_toml_values(existing, existing_unreadable);
  const toml::table rendered_values = read_toml_values(rendered, rendered_unreadable);
  std::size_t removed = 0;
  for (const std::string& key : overlay.top_level_keys()) {
    // An entry stays when the existing file lacks it or its parsed value differs from the rendered
    // one.
    if (!document.contains(key) || values[key] != rendered_values[key]) continue;
    document.remove(key);
    ++removed;
  }
  std::string text =
      removed == 0 ? std::string(existing) : without_trailing_empty_lines(document.to_string());
  const bool empty = document.top_level_keys().empty() && only_rendered_lines(text, rendered);
  return {std::move(text), removed, empty};
}

// What to do to the entries that still hold what the deploy merged: the added ones go, the
// replaced ones get their earlier text back.
struct Undo {
  // Keys whose entry was added by the merge and still holds the merged value; they are deleted.
  std::set<std::string, std::less<>> remove;
  // Earlier text per replaced key: parsed with Json::parse for JSON, JSONC and YAML, and as a TOML
  // document for TOML.
  std::map<std::string, std::string, std::less<>> restore;

  std::size_t size() const { return remove.size() + restore.size(); }
};

Undo plan_undo(const std::filesystem::path& path, std::string_view existing,
               const merge_changes::Changes& changes) {
  // The target is read afresh, so the plan reflects the file as it is now rather than as it was
  // merged.
  const auto values = merge_changes::top_level_values(path, existing);
  Undo undo;
  for (const auto& [key, change] : changes) {
    const auto found = values.find(key);
    // A hash that differs means the entry changed since the deploy; it is left out of both sets
    // and so stays untouched.
    if (found == values.end() || merge_changes::value_hash(found->second) != change.merged)
      continue;
    if (change.before) {
      undo.restore.emplace(key, *change.before);
    } else {
      undo.remove.insert(key);
    }
  }
  return undo;
}

// Sets each restored member back in `document`; returns their positions.
merge::SetMembers restore_members(Json& document, const Undo& undo) {
  merge::SetMembers set;
  // Positions count members in the document's iteration order; write_tree uses them to rewrite
  // only those members.
  std::size_t position = 0;
  for (auto& [key, value] : document.items()) {
    if (const auto found = undo.restore.find(key); found != undo.restore.end()) {
      value = Json::parse(found->second);
      set.push_back(position);
    }
    ++position;
  }
  return set;
}

Remainder undo_json(std::string_view existing, const Undo& undo) {
  Json document = with_context(merge::json_format.existing_unreadable,
                               [&] { return merge::read_strict_json(existing); });
  for (const std::string& key : undo.remove)
    document.erase(key);
  restore_members(document, undo);
  // With an empty plan no erase or restore ran, so the input bytes are returned unchanged.
  if (undo.size() == 0) return {std::string(existing), 0, document.empty()};
  return {document.dump(2), undo.size(), document.empty()};
}

Remainder undo_yaml(std::string_view existing, const Undo& undo) {
  Json document =
      with_context(merge::yaml_format.existing_unreadable, [&] { return yamlio::parse(existing); });
  // Returns before any editing, so an empty plan never rewrites the YAML layout.
  if (undo.size() == 0) return {std::string(existing), 0, document.empty()};
  for (const std::string& key : undo.remove)
    document.erase(key);
  // Removals are cut before restores are applied: the remaining text still holds the merged
  // values, so the parse-back check compares like with like, and the restored members are
  // rewritten in place afterwards.
  std::optional<std::string> text = cut_yaml_entries(existing, document, undo.remove);
  if (!text) {
    text = with_context(merge::yaml_format.unwritable,
                        [&] { return document.empty() ? std::string() : yamlio::write(document); });
  }
  const merge::SetMembers set = restore_members(document, undo);
  if (!set.empty()) text = merge::write_tree(merge::yaml_format, *text, document, set);
  // Compared against an empty rendering, so any comment left in the file keeps it non-empty; only
  // blank lines and document markers are ignored.
  const bool empty = document.empty() && only_rendered_lines(*text, "", {"---", "..."});
  return {std::move(*text), undo.size(), empty};
}

Remainder undo_jsonc(std::string_view existing, const Undo& undo) {
  jsonc::Document document = merge::parse_existing_jsonc(existing);
  for (const std::string& key : undo.remove)
    document.remove_property(key);
  // Restores replace a property's value through the editor, keeping the text around it.
  for (const auto& [key, before] : undo.restore)
    document.set_property(key, Json::parse(before));
  std::string text = undo.size() == 0 ? std::string(existing) : document.print();
  // As in remove_jsonc, with no property left, any "/" still in the text marks a comment, so the
  // file does not count as empty.
  const bool empty = document.root()->elements.empty() && text.find('/') == std::string::npos;
  return {std::move(text), undo.size(), empty};
}

Remainder undo_toml(std::string_view existing, const Undo& undo) {
  tomledit::Document document = with_context("failed to parse existing TOML",
                                             [&] { return tomledit::Document::parse(existing); });
  for (const std::string& key : undo.remove)
    document.remove(key);
  for (const auto& [key, before] : undo.restore)
    document.replace(key, tomledit::Document::parse(before));
  std::string text =
      undo.size() == 0 ? std::string(existing) : without_trailing_empty_lines(document.to_string());
  // Checked against an empty rendering, so any non-blank line left, such as a comment, keeps the
  // file from being empty.
  const bool empty = document.top_level_keys().empty() && only_rendered_lines(text, "");
  return {std::move(text), undo.size(), empty};
}

}  // namespace

Remainder undo_changes(const std::filesystem::path& path, std::string_view existing,
                       const merge_changes::Changes& changes) {
  // The plan is made before dispatch; every format helper applies the same sets of keys.
  const Undo undo = plan_undo(path, existing, changes);
  switch (*merge::merge_format(path)) {
    case merge::MergeFormat::Json:
      return undo_json(existing, undo);
    case merge::MergeFormat::Jsonc:
      return undo_jsonc(existing, undo);
    case merge::MergeFormat::Toml:
      return undo_toml(existing, undo);
    case merge::MergeFormat::Yaml:
      return undo_yaml(existing, undo);
  }
  // Reached only for a format value outside the four handled cases.
  throw merge::unsupported_format_error(path);
}

Remainder remove_merged(const std::filesystem::path& path, std::string_view existing,
                        std::string_view rendered) {
  const std::optional<merge::MergeFormat> format = merge::merge_format(path);
  // An unsupported extension throws before either text is parsed.
  if (!format) throw merge::unsupported_format_error(path);
  switch (*format) {
    case merge::MergeFormat::Json:
      return remove_json(existing, rendered);
    case merge::MergeFormat::Jsonc:
      return remove_jsonc(existing, rendered);
    case merge::MergeFormat::Toml:
      return remove_toml(existing, rendered);
    case merge::MergeFormat::Yaml:
      return remove_yaml(existing, rendered);
  }
  throw merge::unsupported_format_error(path);
}

}  // namespace fennowick::engine::unmerge
