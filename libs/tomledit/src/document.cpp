#include "tomledit/document.hpp"

#include <cstdint>
#include <limits>
#include <unordered_map>

#include "keys.hpp"
#include "outline.hpp"

namespace tomledit {

namespace {

using detail::Line;
using detail::LineKind;
using detail::no_entry;

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// A line in the doubly linked print order; removed lines are unlinked, added ones appended to
// the vector and linked in place.
struct Piece {
  Line line;
  std::uint32_t prev;
  std::uint32_t next;
};

struct Entry {
  std::string name;
  std::vector<std::uint32_t> pieces;  // root values first, then headers and bodies, in order
  bool live = true;
};

// A line of an entry, rewritten with the key in plain spelling, ready to go into a document.
struct Copy {
  std::string text;
  LineKind kind;
  std::size_t key_end;
  bool root;  // goes among the root values (else among the tables)
};

bool is_header(LineKind kind) {
  return kind == LineKind::table_header || kind == LineKind::array_header;
}

bool all_space(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Makes `line` end with `line_break`, replacing the line break it has.
void end_with_line_break(std::string& line, const std::string& line_break) {
  if (line.ends_with('\n')) line.resize(line.size() - (line.ends_with("\r\n") ? 2 : 1));
  line += line_break;
}

std::string spell(std::string_view key) {
  return "`" + detail::plain_key(key) + "`";
}

// Trivia between two lines of the same entry belongs to that entry.
void assign_interior_trivia(std::vector<Line>& lines) {
  std::size_t previous = none;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == LineKind::trivia) continue;
    if (previous != none && lines[previous].entry == lines[i].entry) {
      for (std::size_t k = previous + 1; k < i; ++k)
        lines[k].entry = lines[i].entry;
    }
    previous = i;
  }
}

// Index of the line before which new root values go: after the last root value; with none,
// after the last blank line above the first header (so comments stay with the header they
// precede), or at the very end when there is no header.
std::size_t root_insertion_point(const std::vector<Line>& lines, std::size_t first) {
  std::size_t last_root = none;
  std::size_t first_header = none;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == LineKind::root_value) last_root = i;
    if (is_header(lines[i].kind) && first_header == none) first_header = i;
  }
  if (last_root != none) return last_root + 1;
  if (first_header == none) return lines.size();
  std::size_t point = first;
  for (std::size_t i = first; i < first_header; ++i) {
    if (lines[i].blank) point = i + 1;
  }
  return point;
}

}  // namespace

struct Document::Impl {
  std::string text;
  std::string newline;
  std::vector<Piece> pieces;
  std::vector<Entry> entries;
  std::unordered_map<std::string, std::uint32_t> index;
  std::uint32_t root_marker = 0;
  std::uint32_t tail = 0;

  explicit Impl(std::string_view source) : text(source) {
    detail::Outline outline = detail::read_outline(text);
    std::size_t first_break = text.find('\n');
    newline = first_break != std::string::npos && first_break > 0 && text[first_break - 1] == '\r'
                  ? "\r\n"
                  : "\n";
    assign_interior_trivia(outline.lines);
    for (std::string& name : outline.entries) {
      index.emplace(name, static_cast<std::uint32_t>(entries.size()));
      entries.push_back({std::move(name), {}, true});
    }
    std::size_t first = text.starts_with(byte_order_mark) ? 1 : 0;
    std::size_t point = root_insertion_point(outline.lines, first);
    pieces.reserve(outline.lines.size() + 3);
    pieces.push_back({marker_at(0), none, none});
    for (std::size_t i = 0; i <= outline.lines.size(); ++i) {
      if (i == point)
        root_marker = append_linked(
            marker_at(i < outline.lines.size() ? outline.lines[i].begin : text.size()));
      if (i == outline.lines.size()) break;
      std::uint32_t piece = append_linked(outline.lines[i]);
      if (outline.lines[i].entry != no_entry)
        entries[outline.lines[i].entry].pieces.push_back(piece);
    }
    tail = append_linked(marker_at(text.size()));
  }

  static Line marker_at(std::size_t offset) {
    return {offset, offset, offset, no_entry, LineKind::marker, false};
  }

  std::uint32_t append_linked(const Line& line) {
    auto id = static_cast<std::uint32_t>(pieces.size());
    auto last = static_cast<std::uint32_t>(pieces.size() - 1);
    pieces.push_back({line, last, none});
    pieces[last].next = id;
    return id;
  }

  std::string_view text_of(const Piece& piece) const {
    return std::string_view(text).substr(piece.line.begin, piece.line.end - piece.line.begin);
  }

  // Text of the nearest line printed before `anchor`, or empty at the start.
  std::string_view text_before(std::uint32_t anchor) const {
    for (std::uint32_t at = pieces[anchor].prev; at != none; at = pieces[at].prev) {
      if (pieces[at].line.kind != LineKind::marker) return text_of(pieces[at]);
    }
    return {};
  }

  std::uint32_t insert_before(std::uint32_t anchor, std::string_view added, LineKind kind,
                              std::size_t key_end, std::uint32_t entry) {
    std::size_t begin = text.size();
    text += added;
    auto id = static_cast<std::uint32_t>(pieces.size());
    std::uint32_t prev = pieces[anchor].prev;
    pieces.push_back({{begin, text.size(), begin + key_end, entry, kind, false}, prev, anchor});
    pieces[prev].next = id;
    pieces[anchor].prev = id;
    return id;
  }

  void unlink(std::uint32_t piece) {
    Piece& gone = pieces[piece];
    pieces[gone.prev].next = gone.next;
    pieces[gone.next].prev = gone.prev;
  }

  // Ends the line before `anchor` when it lacks a line break, and leaves a blank line there
  // when `blank_line` asks for one.
  void separate(std::uint32_t anchor, bool blank_line) {
    std::string_view before = text_before(anchor);
    if (before.empty()) return;
    bool ends_line = before.back() == '\n';
    std::string gap = ends_line ? "" : newline;
    if (blank_line && (!ends_line || !all_space(before))) gap += newline;
    if (!gap.empty()) insert_before(anchor, gap, LineKind::trivia, 0, no_entry);
  }

  std::uint32_t find(std::string_view key) const {
    auto found = index.find(std::string(key));
    return found == index.end() ? none : found->second;
  }

  // The lines of entry `id`, the key in plain spelling, each ending with a line break.
  std::vector<Copy> copy_entry(std::uint32_t id, const std::string& line_break) const {
    const Entry& entry = entries[id];
    std::string plain = detail::plain_key(entry.name);
    std::vector<Copy> copies;
    copies.reserve(entry.pieces.size());
    for (std::uint32_t piece : entry.pieces) {
      const Line& line = pieces[piece].line;
      std::string written;
      std::size_t key_end = 0;
      if (line.kind == LineKind::root_value || is_header(line.kind)) {
        written = line.kind == LineKind::table_header   ? "["
                  : line.kind == LineKind::array_header ? "[["
                                                        : "";
        written += plain;
        if (line.kind == LineKind::root_value && text[line.key_end] != '.') written += ' ';
        key_end = written.size();
        written.append(text, line.key_end, line.end - line.key_end);
      } else {
        written = text_of(pieces[piece]);
      }
      end_with_line_break(written, line_break);
      Copy copy{std::move(written), line.kind, key_end, false};
      copies.push_back(std::move(copy));
    }
    bool root = false;
    for (auto copy = copies.rbegin(); copy != copies.rend(); ++copy) {
      if (copy->kind != LineKind::trivia) root = copy->kind == LineKind::root_value;
      copy->root = root;
    }
    return copies;
  }

  // Puts `copies` into entry `id` in place of its lines `old`: root values where the first old
  // one stood (else at the root insertion point), tables where the first old header stood (else
  // at the end, after a blank line).
  void place(const std::vector<Copy>& copies, std::uint32_t id,
             const std::vector<std::uint32_t>& old) {
    std::uint32_t root_anchor = root_marker;
    std::uint32_t table_anchor = tail;
    for (std::uint32_t piece : old) {
      LineKind kind = pieces[piece].line.kind;
      if (kind == LineKind::root_value && root_anchor == root_marker) root_anchor = piece;
      if (is_header(kind) && table_anchor == tail) table_anchor = piece;
    }
    bool tables_at_end = table_anchor == tail;
    bool root_started = false;
    bool tables_started = false;
    std::vector<std::uint32_t> placed;
    placed.reserve(copies.size());
    for (const Copy& copy : copies) {
      std::uint32_t anchor = copy.root ? root_anchor : table_anchor;
      bool& started = copy.root ? root_started : tables_started;
      if (!started) separate(anchor, !copy.root && tables_at_end && !all_space(copy.text));
      started = true;
      placed.push_back(insert_before(anchor, copy.text, copy.kind, copy.key_end, id));
    }
    for (std::uint32_t piece : old)
      unlink(piece);
    entries[id].pieces = std::move(placed);
  }
};

Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Document::Document(const Document& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
Document::Document(Document&& other) noexcept = default;
Document& Document::operator=(Document&& other) noexcept = default;
Document::~Document() = default;

Document& Document::operator=(const Document& other) {
  if (this != &other) impl_ = std::make_unique<Impl>(*other.impl_);
  return *this;
}

Document Document::parse(std::string_view text) {
  return Document(std::make_unique<Impl>(text));
}

std::vector<std::string> Document::top_level_keys() const {
  std::vector<std::string> keys;
  for (const Entry& entry : impl_->entries) {
    if (entry.live) keys.push_back(entry.name);
  }
  return keys;
}

bool Document::contains(std::string_view key) const {
  return impl_->find(key) != none;
}

void Document::replace(std::string_view key, const Document& other) {
  std::uint32_t source = other.impl_->find(key);
  if (source == none)
    throw Error("cannot replace " + spell(key) + ": the other document has no such top-level key");
  std::uint32_t target = impl_->find(key);
  if (target == none)
    throw Error("cannot replace " + spell(key) + ": the document has no such top-level key");
  std::vector<Copy> copies = other.impl_->copy_entry(source, impl_->newline);
  std::vector<std::uint32_t> old = std::move(impl_->entries[target].pieces);
  impl_->place(copies, target, old);
}

void Document::insert(std::string_view key, const Document& other) {
  std::uint32_t source = other.impl_->find(key);
  if (source == none)
    throw Error("cannot insert " + spell(key) + ": the other document has no such top-level key");
  if (impl_->find(key) != none)
    throw Error("cannot insert " + spell(key) + ": the document has this top-level key already");
  std::vector<Copy> copies = other.impl_->copy_entry(source, impl_->newline);
  auto target = static_cast<std::uint32_t>(impl_->entries.size());
  impl_->entries.push_back({std::string(key), {}, true});
  impl_->index.emplace(std::string(key), target);
  impl_->place(copies, target, {});
}

void Document::remove(std::string_view key) {
  std::uint32_t target = impl_->find(key);
  if (target == none)
    throw Error("cannot remove " + spell(key) + ": the document has no such top-level key");
  Entry& entry = impl_->entries[target];
  for (std::uint32_t piece : entry.pieces)
    impl_->unlink(piece);
  entry.pieces.clear();
  entry.live = false;
  impl_->index.erase(entry.name);
}

std::string Document::to_string() const {
  std::string out;
  out.reserve(impl_->text.size());
  for (std::uint32_t at = impl_->pieces[0].next; at != none; at = impl_->pieces[at].next) {
    out += impl_->text_of(impl_->pieces[at]);
  }
  return out;
}

}  // namespace tomledit
