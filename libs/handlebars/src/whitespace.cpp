/*
 * Edits the text nodes of a parsed template in place before rendering. Tags with strip flags
 * remove all neighbouring whitespace, and blocks, comments and partials standing alone on a line
 * remove that line's blanks and break. WhitespaceControl walks the tree once, depth first, and
 * treats the first program it visits as the root, whose edges count as line edges. A block's
 * nested programs are handled before its own tags are judged. Standalone checks read each
 * Content's original text while strips edit its value, and per-side flags stop a line strip from
 * applying twice.
 */
#include "whitespace.hpp"

#include <optional>
#include <string_view>

namespace hbs::detail {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// What a node asks of its neighbours.
struct Strip {
  // open and close remove all whitespace before and after the node; the standalone flags only
  // request line stripping, which program() grants once the neighbouring text forms blank lines.
  bool open = false;
  bool close = false;
  bool open_standalone = false;
  bool close_standalone = false;
  bool inline_standalone = false;
};

using Body = std::vector<Node>;

// How much whitespace a strip takes: every blank and line break, or the blanks up
// to and including one line break (a standalone tag's line).
enum class Extent { AllSpace, OneLine };

// Whether a body is the template's own, whose edges count as line edges.
enum class Level { Root, Nested };

// Returns null when `i` is outside the body or names a tag, so callers may pass i-1 or i+1 freely,
// including -1 and the body size.
Content* content_at(Body& body, std::ptrdiff_t i) {
  if (i < 0 || i >= static_cast<std::ptrdiff_t>(body.size())) return nullptr;
  return std::get_if<Content>(&body[static_cast<std::size_t>(i)]);
}

// Whether the text ends in a line break followed only by blanks (or, at the very start
// of the template, is blank).
bool ends_blank_line(std::string_view text, bool allow_start) {
  // Walks back over trailing whitespace: "foo\n  " returns true at the break, "foo  " stops at 'o'
  // and returns false, and "  " reaches the start and returns allow_start.
  std::size_t i = text.size();
  while (i > 0 && is_space(text[i - 1])) {
    if (text[i - 1] == '\n') return true;
    --i;
  }
  return allow_start && i == 0;
}

// Mirror of ends_blank_line from the front: true at the first line break inside the leading
// whitespace, or when all of it is whitespace and `allow_end` is set.
bool starts_blank_line(std::string_view text, bool allow_end) {
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) {
    if (text[i] == '\n') return true;
    ++i;
  }
  return allow_end && i == text.size();
}

// The body's start counts as a line edge only at the root, and a preceding tag never counts; the
// previous text may begin at the template start only when it is the root's first node.
bool prev_whitespace(Body& body, std::ptrdiff_t i, Level level) {
  const bool is_root = level == Level::Root;
  if (i - 1 < 0) return is_root;
  const Content* prev = content_at(body, i - 1);
  if (!prev) return false;
  bool has_sibling = i - 2 >= 0;
  return ends_blank_line(prev->original, !has_sibling && is_root);
}

// Forward counterpart: the body's end counts only at the root, and the next text may run to the
// template end only when it is the root's last node.
bool next_whitespace(Body& body, std::ptrdiff_t i, Level level) {
  const bool is_root = level == Level::Root;
  auto size = static_cast<std::ptrdiff_t>(body.size());
  if (i + 1 >= size) return is_root;
  const Content* next = content_at(body, i + 1);
  if (!next) return false;
  bool has_sibling = i + 2 < size;
  return starts_blank_line(next->original, !has_sibling && is_root);
}

// Whether a nested body's last node is text ending in a blank line; an empty body gives false.
bool prev_whitespace(Body& body) {
  return prev_whitespace(body, static_cast<std::ptrdiff_t>(body.size()), Level::Nested);
}
// Whether a nested body's first node is text beginning with a blank line.
bool next_whitespace(Body& body) {
  return next_whitespace(body, -1, Level::Nested);
}

// Strips the start of the content after position `i` (-1: the first node) by `extent`.
void omit_right(Body& body, std::ptrdiff_t i, Extent extent) {
  // AllSpace eats every leading whitespace character even if this side was stripped before;
  // OneLine eats blanks and then at most one "\r\n" or "\n", so "  \r\nx" becomes "x".
  const bool multiple = extent == Extent::AllSpace;
  Content* c = content_at(body, i + 1);
  if (!c || (!multiple && c->right_stripped)) return;
  std::string& v = c->value;
  std::size_t n = 0;
  if (multiple) {
    while (n < v.size() && is_space(v[n]))
      ++n;
  } else {
    while (n < v.size() && (v[n] == ' ' || v[n] == '\t'))
      ++n;
    if (n < v.size() && v[n] == '\r') ++n;
    if (n < v.size() && v[n] == '\n') ++n;
  }
  v.erase(0, n);
  // Recorded so a later OneLine strip on this side of the same text does nothing.
  c->right_stripped = n > 0;
}

// Strips the end of the content before position `i` (body size: the last node); returns
// whether anything was removed.
bool omit_left(Body& body, std::ptrdiff_t i, Extent extent) {
  // OneLine removes only trailing spaces and tabs and keeps the line break before a standalone
  // tag; the result tells program() whether a partial's indent applies.
  const bool multiple = extent == Extent::AllSpace;
  Content* c = content_at(body, i - 1);
  if (!c || (!multiple && c->left_stripped)) return false;
  std::string& v = c->value;
  std::size_t n = v.size();
  if (multiple) {
    while (n > 0 && is_space(v[n - 1]))
      --n;
  } else {
    while (n > 0 && (v[n - 1] == ' ' || v[n - 1] == '\t'))
      --n;
  }
  bool changed = n != v.size();
  v.resize(n);
  c->left_stripped = changed;
  return changed;
}

// Strips the start of a body's first node, by default only up to its first line break.
void omit_right_all(Body& body, Extent extent = Extent::OneLine) {
  omit_right(body, -1, extent);
}
void omit_left_all(Body& body, Extent extent = Extent::OneLine) {
  omit_left(body, static_cast<std::ptrdiff_t>(body.size()), extent);
}

// Returns the spaces and tabs ending `text`; for "a\n  " that is two spaces, used as a standalone
// partial's indent.
std::string trailing_blanks(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t'))
    --n;
  return std::string(text.substr(n));
}

class WhitespaceControl {
 public:
  void program(Program& program) {
    // Only the first call sees the root; every later call comes from block() for a nested body.
    const Level level = root_seen_ ? Level::Nested : Level::Root;
    root_seen_ = true;
    Body& body = program.body;
    for (std::size_t k = 0; k < body.size(); ++k) {
      auto i = static_cast<std::ptrdiff_t>(k);
      // Content gives no Strip; for a Block this call first processes its nested programs.
      std::optional<Strip> strip = node(body[k]);
      if (!strip) continue;
      // These tests read original text, so strips already made for earlier nodes cannot hide a
      // blank line.
      bool prev_ws = prev_whitespace(body, i, level);
      bool next_ws = next_whitespace(body, i, level);
      bool open_standalone = strip->open_standalone && prev_ws;
      bool close_standalone = strip->close_standalone && next_ws;
      bool inline_standalone = strip->inline_standalone && prev_ws && next_ws;
      // Strip flags ignore lines: close eats the start of the next text and open the end of the
      // previous one.
      if (strip->close) omit_right(body, i, Extent::AllSpace);
      if (strip->open) omit_left(body, i, Extent::AllSpace);
      if (inline_standalone) {
        omit_right(body, i, Extent::OneLine);
        // The indent is recorded only when blanks were removed, and a true result guarantees
        // body[k - 1] is Content.
        if (omit_left(body, i, Extent::OneLine)) {
          if (auto* partial = std::get_if<Partial>(&body[k]))
            partial->indent = trailing_blanks(std::get<Content>(body[k - 1]).original);
        }
      }
      // A standalone opening tag removes the first line inside the body it opens (the inverse when
      // there is no main program) and the blanks before the tag.
      if (open_standalone) {
        Block& b = std::get<Block>(body[k]);
        omit_right_all((b.program ? *b.program : *b.inverse).body);
        omit_left(body, i, Extent::OneLine);
      }
      // A standalone closing tag removes the rest of its line after it and the trailing blanks of
      // the inverse body or, without one, the main body.
      if (close_standalone) {
        Block& b = std::get<Block>(body[k]);
        omit_right(body, i, Extent::OneLine);
        omit_left_all((b.inverse ? *b.inverse : *b.program).body);
      }
    }
  }

 private:
  bool root_seen_ = false;

  // Only comments and partials can stand alone inline; mustaches only carry strip flags, and other
  // content gives no request.
  std::optional<Strip> node(Node& n) {
    if (auto* m = std::get_if<Mustache>(&n))
      return Strip{.open = m->strip.open, .close = m->strip.close};
    if (auto* c = std::get_if<Comment>(&n))
      return Strip{.open = c->strip.open, .close = c->strip.close, .inline_standalone = true};
    if (auto* p = std::get_if<Partial>(&n))
      return Strip{.open = p->strip.open, .close = p->strip.close, .inline_standalone = true};
    if (auto* b = std::get_if<Block>(&n)) return block(*b);
    return std::nullopt;
  }

  Strip block(Block& b) {
    // Nested bodies are handled before this block's edges are stripped.
    if (b.program) program(*b.program);
    if (b.inverse) program(*b.inverse);
    // A block with only an inverse body uses it as `main`, and `inverse` stays null.
    Program& main = b.program ? *b.program : *b.inverse;
    Program* inverse = b.program && b.inverse ? b.inverse.get() : nullptr;
    Program* first_inverse = inverse;
    Program* last_inverse = inverse;
    // A chained inverse holds one nested block: the first inverse is that block's program, and the
    // last is reached by following each chained program's last node.
    if (inverse && inverse->chained) {
      first_inverse = std::get<Block>(inverse->body.front()).program.get();
      while (last_inverse->chained)
        last_inverse = std::get<Block>(last_inverse->body.back()).program.get();
    }
    Strip strip;
    strip.open = b.open_strip.open;
    strip.close = b.close_strip.close;
    // Only the inside is checked here; program() adds the check on the text before the tag.
    strip.open_standalone = next_whitespace(main.body);
    strip.close_standalone = prev_whitespace((first_inverse ? *first_inverse : main).body);
    // Strip flags on the inner sides of the tags remove all whitespace just inside the bodies they
    // face.
    if (b.open_strip.close) omit_right_all(main.body, Extent::AllSpace);
    if (inverse) {
      if (b.inverse_strip.open) omit_left_all(main.body, Extent::AllSpace);
      if (b.inverse_strip.close) omit_right_all(first_inverse->body, Extent::AllSpace);
      if (b.close_strip.open) omit_left_all(last_inverse->body, Extent::AllSpace);
      // When the inverse separator has blank lines on both sides, its line is removed from the end
      // of the main body and the start of the first inverse.
      if (prev_whitespace(main.body) && next_whitespace(first_inverse->body)) {
        omit_left_all(main.body);
        omit_right_all(first_inverse->body);
      }
    } else if (b.close_strip.open) {
      omit_left_all(main.body, Extent::AllSpace);
    }
    return strip;
  }
};

}  // namespace

void control_whitespace(Program& root) {
  // A fresh controller per call, so `root` is the first program seen and is treated as the root
  // level.
  WhitespaceControl().program(root);
}

}  // namespace hbs::detail
