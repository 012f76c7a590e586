/*
 * Records, key by key, what a deploy's merge did to the top-level entries of a JSON, JSONC, YAML
 * or TOML file, and turns that record into text for the cache and back. top_level_values parses a
 * file, in the format its path names, into entries. Each entry carries a canonical text, whose
 * SHA-256 is the hash a Change compares with, and its own text, which can put it back. merge
 * compares the entries of the existing file with those of the rendered one and carries the prior
 * record forward. The functions share no state.
 */
#include "engine/merge_changes.hpp"

#include <sstream>

#include <json5/json5.hpp>
#include <nlohmann/json.hpp>
#include <toml++/toml.h>
#include <yamlio/parse.hpp>

#include "utils/error.hpp"
#include "utils/hash.hpp"
#include "utils/json_fwd.hpp"
#include "utils/merge.hpp"
#include "utils/merge_formats.hpp"

namespace fennowick::engine::merge_changes {
namespace {

namespace merge = utils::merge;
using Values = std::map<std::string, Value, std::less<>>;

constexpr const char* MERGED_KEY = "merged";
constexpr const char* BEFORE_KEY = "before";

// Members in key order: the merges' equality ignores their order, and 1.0 stays 1.0.
Values tree_values(const Json& document, const char* not_objects) {
  if (!document.is_object()) throw Error(not_objects);
  Values values;
  for (const auto& [key, value] : document.items()) {
    // Parsing this dump again into nlohmann::json, whose objects keep their keys sorted, gives the
    // canonical text; `text` keeps the document's own dump.
    const std::string text = value.dump();
    values.emplace(key, Value{nlohmann::json::parse(text).dump(), text});
  }
  return values;
}

std::string toml_text(const toml::table& table) {
  std::ostringstream out;
  out << toml::toml_formatter{table};
  return out.str();
}

// Whether a table is written inline is layout, not value.
void spread_tables(toml::node& node) {
  if (toml::table* table = node.as_table()) {
    // Inline and block forms of one table then print alike, so their canonical texts and hashes
    // match.
    table->is_inline(false);
    for (auto&& [key, member] : *table)
      spread_tables(member);
  } else if (toml::array* array = node.as_array()) {
    for (toml::node& element : *array)
      spread_tables(element);
  }
}

// An entry written as a document of its own, which the TOML editor puts back whole; toml++
// keeps a table's keys in order, so its text with every table spread out is canonical.
Values toml_values(std::string_view text) {
  const toml::table document =
      with_context("failed to parse existing TOML", [&] { return toml::parse(text); });
  Values values;
  for (const auto& [key, node] : document) {
    // The entry goes alone into a table of its own, so its text is a complete TOML document
    // holding just this key.
    toml::table alone;
    alone.insert(key, node);
    // Taken before spread_tables changes the table, so `text` keeps inline tables as they were
    // written.
    const std::string own = toml_text(alone);
    spread_tables(alone);
    values.emplace(std::string(key.str()), Value{toml_text(alone), own});
  }
  return values;
}

Json read_jsonc(std::string_view text) {
  try {
    // The JSON5 grammar parses the JSONC text; any parse failure is rethrown as the merge's JSONC
    // error.
    return json5::parse_json(text, json5::Grammar::json5);
  } catch (const std::exception& e) {
    throw merge::jsonc_parse_error(e);
  }
}

}  // namespace

std::string to_text(const Changes& changes) {
  Json record = Json::object();
  for (const auto& [key, change] : changes) {
    Json& entry = record[key];
    entry[MERGED_KEY] = change.merged;
    // Left out for an added entry; from_text reads its absence back as nullopt.
    if (change.before) entry[BEFORE_KEY] = *change.before;
  }
  return record.dump();
}

std::optional<Changes> from_text(std::string_view text) {
  Json record;
  try {
    record = Json::parse(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Any departure from the shape to_text writes rejects the whole text rather than part of it: a
  // non-object, an entry without a string `merged`, or a non-string `before`.
  if (!record.is_object()) return std::nullopt;
  Changes changes;
  for (const auto& [key, entry] : record.items()) {
    if (!entry.is_object()) return std::nullopt;
    const auto merged = entry.find(MERGED_KEY);
    const auto before = entry.find(BEFORE_KEY);
    if (merged == entry.end() || !merged->is_string()) return std::nullopt;
    if (before != entry.end() && !before->is_string()) return std::nullopt;
    Change& change = changes[key];
    change.merged = merged->get<std::string>();
    if (before != entry.end()) change.before = before->get<std::string>();
  }
  return changes;
}

Values top_level_values(const std::filesystem::path& path, std::string_view text) {
  const std::optional<merge::MergeFormat> format = merge::merge_format(path);
  if (!format) throw merge::unsupported_format_error(path);
  switch (*format) {
    case merge::MergeFormat::Json:
      return tree_values(with_context(merge::json_format.existing_unreadable,
                                      [&] { return merge::read_strict_json(text); }),
                         merge::json_format.not_objects);
    case merge::MergeFormat::Jsonc:
      return tree_values(read_jsonc(text), "top-level JSONC merge requires objects");
    case merge::MergeFormat::Yaml:
      return tree_values(
          with_context(merge::yaml_format.existing_unreadable, [&] { return yamlio::parse(text); }),
          merge::yaml_format.not_objects);
    case merge::MergeFormat::Toml:
      return toml_values(text);
  }
  // Reached only by a format value that no case names.
  throw merge::unsupported_format_error(path);
}

std::string value_hash(const Value& value) {
  return utils::hash::sha256_hex(value.canonical);
}

Changes merge(const std::filesystem::path& path, const std::string* existing,
              std::string_view rendered, const Changes& prior) {
  // With no existing file there are no entries before, so every rendered entry counts as added.
  const Values before = existing ? top_level_values(path, *existing) : Values{};
  Changes changes;
  // A prior change survives only while the file still holds the value it merged; an entry the user
  // edited since is dropped and left to the user.
  for (const auto& [key, change] : prior) {
    const auto found = before.find(key);
    if (found != before.end() && value_hash(found->second) == change.merged)
      changes.emplace(key, change);
  }
  for (const auto& [key, value] : top_level_values(path, rendered)) {
    const std::string hash = value_hash(value);
    if (const auto kept = changes.find(key); kept != changes.end()) {
      // A surviving change keeps its original `before`, so taking the deploy out restores the
      // value from before the first merge. Example: prior a = {H("2"), before "1"}, existing a =
      // 2, rendered a = 3 gives a = {H("3"), "1"}.
      kept->second.merged = hash;
      continue;
    }
    const auto found = before.find(key);
    if (found == before.end()) {
      changes.emplace(key, Change{hash, std::nullopt});
    } else if (value_hash(found->second) != hash) {
      changes.emplace(key, Change{hash, found->second.text});
    }
  }
  return changes;
}

Changes all_added(const std::filesystem::path& path, std::string_view text) {
  Changes changes;
  for (const auto& [key, value] : top_level_values(path, text))
    changes.emplace(key, Change{value_hash(value), std::nullopt});
  return changes;
}

}  // namespace fennowick::engine::merge_changes
