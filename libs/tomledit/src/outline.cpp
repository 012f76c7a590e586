/*
 * Cuts a TOML text into Line records in one forward pass and checks along the way that the text is
 * valid TOML. OutlineReader owns one cursor, which the key reader, the value parser and the key
 * tree share. Each read_line consumes one statement, multi-line values included, plus its line
 * break; push then records the span ending at the cursor. table_ and section_entry_ carry the
 * current header into the key/value lines that follow it. entry_for numbers each top-level name in
 * order of first appearance.
 */
#include "outline.hpp"

#include <unordered_map>

#include "cursor.hpp"
#include "key_tree.hpp"
#include "keys.hpp"
#include "lexical.hpp"
#include "values.hpp"

namespace tomledit::detail {

namespace {

class OutlineReader {
 public:
  // cursor_, tree_ and keys_ are declared before values_, so they are built before values_
  // receives references to them.
  explicit OutlineReader(std::string_view text) : cursor_(text), values_(cursor_, tree_, keys_) {}

  Outline read() {
    // The whole text is checked first, so an invalid byte fails even inside a comment or a string.
    check_utf8(cursor_);
    if (cursor_.starts_with("\xEF\xBB\xBF")) {
      cursor_.advance(3);
      // The byte order mark gets its own marker line spanning [0, 3), with key_end 0 and no entry.
      push(0, 0, no_entry, LineKind::marker, false);
    }
    while (!cursor_.at_end())
      read_line();
    return std::move(outline_);
  }

 private:
  void read_line() {
    std::size_t begin = cursor_.pos();
    skip_ws(cursor_);
    char first = cursor_.peek();
    // Blank and comment-only lines are both trivia; only the comment-free ones are flagged blank.
    if (cursor_.at_end() || first == '\n' || first == '\r' || first == '#') {
      finish_line(cursor_, "a comment");
      push(begin, 0, no_entry, LineKind::trivia, first != '#');
    } else if (first == '[') {
      read_header(begin);
    } else {
      read_key_value(begin);
    }
  }

  void read_header(std::size_t begin) {
    bool array = cursor_.peek(1) == '[';
    cursor_.advance(array ? 2 : 1);
    skip_ws(cursor_);
    std::size_t key_end = keys_.read(cursor_, path_);
    for (int i = array ? 2 : 1; i > 0; --i) {
      if (cursor_.peek() != ']') {
        cursor_.fail(std::string("expected `") + (array ? "]]" : "]") +
                     "` after the table name, found " + cursor_.describe_here());
      }
      cursor_.advance();
    }
    table_ = array ? tree_.open_array_table(cursor_, path_) : tree_.open_table(cursor_, path_);
    // Every line under a header takes the entry of its first segment, so `[a.b]` and `[a.c]` both
    // map to "a".
    section_entry_ = entry_for(path_.front().name);
    finish_line(cursor_, "a table header");
    push(begin, key_end, section_entry_, array ? LineKind::array_header : LineKind::table_header,
         false);
  }

  void read_key_value(std::size_t begin) {
    std::size_t key_end = keys_.read(cursor_, path_);
    if (cursor_.peek() != '=') {
      cursor_.fail("expected `=` after the key, found " + cursor_.describe_here());
    }
    cursor_.advance();
    skip_ws(cursor_);
    // Under a header, key/value lines share the header's entry. At the root, each line maps to the
    // first segment of its own key.
    std::uint32_t entry = table_ == KeyTree::root ? entry_for(path_.front().name) : section_entry_;
    // The key is defined before its value is parsed, so a duplicate key fails before its value is
    // read. kind_here peeks for `{` so that an inline table is recorded as closed.
    values_.parse(tree_.define(cursor_, table_, path_, values_.kind_here()));
    finish_line(cursor_, "a value");
    push(begin, key_end, entry,
         table_ == KeyTree::root ? LineKind::root_value : LineKind::table_value, false);
  }

  std::uint32_t entry_for(std::string_view name) {
    auto [found, added] =
        entry_ids_.try_emplace(name, static_cast<std::uint32_t>(outline_.entries.size()));
    if (added) outline_.entries.emplace_back(name);
    return found->second;
  }

  void push(std::size_t begin, std::size_t key_end, std::uint32_t entry, LineKind kind,
            bool blank) {
    outline_.lines.push_back({begin, cursor_.pos(), key_end, entry, kind, blank});
  }

  Cursor cursor_;
  KeyTree tree_;
  KeyReader keys_;
  ValueParser values_;
  std::vector<KeySegment> path_;
  KeyTree::NodeId table_ = KeyTree::root;
  std::uint32_t section_entry_ = no_entry;
  std::unordered_map<std::string_view, std::uint32_t> entry_ids_;
  Outline outline_;
};

}  // namespace

Outline read_outline(std::string_view text) {
  return OutlineReader(text).read();
}

}  // namespace tomledit::detail
