/*
 * Writes a merged YAML mapping back over an existing document while keeping the bytes outside the
 * rewritten entries. yaml_entries cuts the text by line into top-level entries: a column-0 line
 * opens an entry, and indented lines and "- " items extend it. Each entry is then parsed on its
 * own to learn its single key. splice_entries rewrites the entries whose keys were set, appends
 * new ones using the file's own line ending, and keeps the result only if it parses equal to the
 * merged value. Otherwise write_yaml writes the whole mapping anew, and yaml_format bundles this
 * writer with the parser and error messages.
 */
#include <optional>
#include <unordered_map>

#include <yamlio/equal.hpp>
#include <yamlio/parse.hpp>
#include <yamlio/write.hpp>

#include "utils/error.hpp"
#include "utils/json_fwd.hpp"
#include "utils/merge_formats.hpp"
#include "utils/text.hpp"

namespace fennowick::utils::merge {
namespace {

using Members = Json::object_t::Container;

// Trivia is a blank or comment line; marker is a directive or a document start or end; start is a
// column-0 line that opens an entry; continuation is an indented line or a "-" item that belongs
// to the entry before it.
enum class LineKind { trivia, marker, start, continuation };

// `line` is without its line feed.
LineKind classify(std::string_view line) {
  // An empty or whitespace-only line makes find return npos, so it is trivia before line[0] is
  // ever read.
  if (line.find_first_not_of(" \t\r") == std::string_view::npos || line[0] == '#') {
    return LineKind::trivia;
  }
  // Whether the token ends at `at`, which may equal the size; it keeps "-x" from counting as an
  // item and "---x" from counting as a marker.
  const auto ends_word = [&](std::size_t at) {
    return line.size() == at || line[at] == ' ' || line[at] == '\t' || line[at] == '\r';
  };
  // An unindented "- item" still belongs to the key above it, because a block sequence under a key
  // may start at column 0.
  if (line[0] == ' ' || line[0] == '\t' || (line[0] == '-' && ends_word(1))) {
    return LineKind::continuation;
  }
  // For example "---" or "--- " is a marker, while "----" is the start of an entry.
  if (line[0] == '%' || ((line.starts_with("---") || line.starts_with("...")) && ends_word(3))) {
    return LineKind::marker;
  }
  return LineKind::start;
}

}  // namespace

std::optional<std::vector<YamlEntry>> yaml_entries(std::string_view text) {
  using Entry = YamlEntry;
  std::vector<Entry> entries;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t line_feed = text.find('\n', pos);
    const std::size_t line_end = line_feed == std::string_view::npos ? text.size() : line_feed;
    const std::size_t next = line_feed == std::string_view::npos ? text.size() : line_feed + 1;
    switch (classify(text.substr(pos, line_end - pos))) {
      case LineKind::trivia:
        break;
      case LineKind::marker:
        // A marker after an entry means a second document, which cannot be spliced; a leading
        // "---" stays part of the prefix text.
        if (!entries.empty()) return std::nullopt;
        break;
      case LineKind::continuation:
        // An indented line before any key has no entry to belong to.
        if (entries.empty()) return std::nullopt;
        // A comment between two lines of one entry becomes part of that entry, because a later
        // continuation moves end past it; comments after the entry's last line stay outside it.
        entries.back().end = next;
        break;
      case LineKind::start:
        entries.push_back({pos, next, {}});
        break;
    }
    pos = next;
  }
  try {
    for (Entry& entry : entries) {
      // Each slice must read alone as a one-key mapping, so "a: 1" yields the key "a".
      const Json value = yamlio::parse(text.substr(entry.begin, entry.end - entry.begin));
      // A bare scalar line, or "{a: 1, b: 2}" written at column 0, means the entries cannot be
      // told apart.
      if (!value.is_object() || value.size() != 1) return std::nullopt;
      entry.key = value.begin().key();
    }
  } catch (const yamlio::Error&) {
    return std::nullopt;
  }
  return entries;
}

namespace {

// Writes one member as a one-key mapping and swaps each "\n" the writer emits for `newline`, so a
// CRLF file stays CRLF.
void append_entry(std::string& out, const Members::value_type& member, std::string_view newline) {
  Json entry = Json::object();
  entry[member.first] = member.second;
  for (const char c : yamlio::write(entry)) {
    if (c == '\n') {
      out += newline;
    } else {
      out += c;
    }
  }
}

// `existing` with the entries that were set rewritten and new ones appended,
// every other byte kept; none when the entries cannot be told apart or the
// result would not read back as `merged`.
std::optional<std::string> splice_entries(std::string_view existing, const Json& merged,
                                          const SetMembers& set) {
  const std::optional<std::vector<YamlEntry>> entries = yaml_entries(existing);
  if (!entries) return std::nullopt;
  const auto& members = static_cast<const Members&>(merged.get_ref<const Json::object_t&>());
  std::unordered_map<std::string_view, std::size_t> entry_of;
  entry_of.reserve(entries->size());
  // When a key is duplicated, emplace keeps only the first entry; the read-back check at the end
  // decides whether the result stands.
  for (std::size_t i = 0; i < entries->size(); ++i)
    entry_of.emplace((*entries)[i].key, i);
  // replacement[i] is the member position that rewrites entry i; set members with no entry are
  // appended in the order `set` gives them.
  std::vector<std::optional<std::size_t>> replacement(entries->size());
  std::vector<std::size_t> appended;
  for (const std::size_t position : set) {
    const auto found = entry_of.find(members[position].first);
    if (found == entry_of.end()) {
      appended.push_back(position);
    } else {
      replacement[found->second] = position;
    }
  }
  // Only the first line decides the line ending: "a: 1\r\n" gives "\r\n", while a file with no
  // line feed gives "\n".
  const std::size_t line_feed = existing.find('\n');
  const std::string_view newline =
      line_feed != std::string_view::npos && line_feed > 0 && existing[line_feed - 1] == '\r'
          ? "\r\n"
          : "\n";

  std::string out;
  out.reserve(existing.size());
  std::size_t copied = 0;
  for (std::size_t i = 0; i < entries->size(); ++i) {
    const YamlEntry& entry = (*entries)[i];
    // Copies the gap since the previous entry unchanged, including comments, blank lines and a
    // leading marker.
    out.append(existing.substr(copied, entry.begin - copied));
    if (replacement[i]) {
      append_entry(out, members[*replacement[i]], newline);
    } else {
      out.append(existing.substr(entry.begin, entry.end - entry.begin));
    }
    copied = entry.end;
  }
  // Keeps the tail after the last entry, such as trailing comments.
  out.append(existing.substr(copied));
  // "a: 1" with no final line feed gets one before an appended entry; an empty output gets none.
  if (!appended.empty() && !out.empty() && out.back() != '\n') out += newline;
  for (const std::size_t position : appended)
    append_entry(out, members[position], newline);

  try {
    // Any splice whose text means something other than `merged` is rejected here.
    if (!yamlio::equal(yamlio::parse(out), merged)) return std::nullopt;
  } catch (const yamlio::Error&) {
    return std::nullopt;
  }
  return out;
}

// Comments and layout outside the entries that were set are the user's, so
// they are kept whenever the document allows; otherwise the whole mapping is
// written anew.
std::string write_yaml(std::string_view existing, const Json& merged, const SetMembers& set) {
  std::optional<std::string> text = splice_entries(existing, merged, set);
  // This fallback loses the comments and layout of `existing`.
  if (!text) text = yamlio::write(merged);
  if (!text::is_valid_utf8(*text)) throw Error("YAML writer produced invalid UTF-8");
  return std::move(*text);
}

}  // namespace

const TreeFormat yaml_format{yamlio::parse,
                             write_yaml,
                             "failed to parse existing YAML",
                             "failed to parse rendered YAML",
                             "top-level YAML merge requires mappings",
                             "failed to serialize merged YAML"};

}  // namespace fennowick::utils::merge
