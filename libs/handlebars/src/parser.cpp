/*
 * A recursive-descent parser that turns template text into a Program tree of content, comment,
 * mustache, partial and block nodes. parse_body reads text and tags until a tag that ends the
 * current body (`{{/x}}`, `{{else}}`, `{{^}}`, `{{else x}}`) or the end of input, and returns an
 * End that the caller checks. parse_block, parse_parts and parse_chained recurse for nested
 * blocks. All methods share the cursor pos_, the stack block_params_ of names declared by
 * enclosing blocks (used to resolve paths while parsing) and depth_, which is capped at
 * kMaxNesting. Failures throw ParseError with a line and column taken from line_starts_.
 */
#include "parser.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>

#include <handlebars/error.hpp>

namespace hbs::detail {
namespace {

bool is_space(char c) {
  // The same six characters std::isspace accepts in the C locale, with no locale dependence.
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Characters that end an identifier.
bool is_id_char(char c) {
  if (is_space(c)) return false;
  // Anything that is neither whitespace nor in this set, including '-', '$', ':', '?' and
  // non-ASCII bytes, belongs to a name, so `foo-bar` is one identifier.
  static constexpr std::string_view kExcluded = "!\"#%&'()*+,./;<=>@[\\]^`{|}~";
  return kExcluded.find(c) == std::string_view::npos;
}

// What may follow an identifier.
bool is_id_end(char c) {
  // '\0' stands for end of input, because at() returns it past the end.
  return c == '\0' || is_space(c) || std::string_view("=~}/.)|").find(c) != std::string_view::npos;
}

// What may follow a number or keyword literal.
bool is_literal_end(char c) {
  // '.' is not a literal end, so `true.x` is read as a path rather than the keyword true.
  return c == '\0' || is_space(c) || c == '~' || c == '}' || c == ')';
}

// How a mustache is written: `{{x}}` (escaped), `{{&x}}` or `{{{x}}}` (both raw).
enum class Stash { Double, Ampersand, Triple };

// How a tag ends: `}}`, or `}}}` for a triple-stash. `{{else}}` and `{{^}}` are read as one
// token, so a brace after their `}}` is text; after any other `}}` it is a stray third brace.
enum class Closer { Double, Triple, Inverse };

// Whether a block opens with `{{#` or `{{^`.
enum class Opening { Normal, Inverted };

// Where an expression stands: a tag's head, where a literal names a helper or value, or
// a parameter or hash value.
enum class Role { Head, Argument };

class Parser {
 public:
  Parser(std::string_view text, const std::string& name) : s_(text), name_(name) {
    // Each entry is the offset of a line's first character; the first line starts at 0.
    line_starts_.push_back(0);
    for (std::size_t i = 0; i < s_.size(); ++i)
      if (s_[i] == '\n') line_starts_.push_back(i + 1);
  }

  std::unique_ptr<Program> parse_root() {
    auto root = std::make_unique<Program>();
    End end = parse_body(*root);
    // At the top level only the end of input may end the body.
    if (end.kind == EndKind::Close)
      fail(end.offset, "unexpected \"{{/" + end.name + "}}\": no block is open");
    if (end.kind != EndKind::Eof) fail(end.offset, "unexpected \"{{else}}\" outside a block");
    return root;
  }

 private:
  // Eof is the end of text; Close is `{{/x}}`; Inverse is `{{else}}` or `{{^}}`; Chain is `{{else
  // x}}`, with pos_ left after "else" so the chained call can still be read.
  enum class EndKind { Eof, Close, Inverse, Chain };
  struct End {
    EndKind kind = EndKind::Eof;
    std::size_t offset = 0;
    StripFlags strip;
    std::string name;  // closing tag's name
  };

  std::string_view s_;
  std::size_t pos_ = 0;
  // Held by reference, so the string must outlive the Parser; parse() keeps the Parser alive only
  // for the call.
  const std::string& name_;
  std::vector<std::size_t> line_starts_;
  // Points into the block_params of programs still being built; parse_parts pushes and pops these
  // around parse_body.
  std::vector<const std::vector<std::string>*> block_params_;  // declaring blocks, innermost last
  // Current nesting of blocks, chained else blocks and subexpressions.
  std::size_t depth_ = 0;

  // Counts one level of nesting for the lifetime of the guard.
  struct DepthGuard {
    Parser& parser;
    DepthGuard(Parser& p, std::size_t offset) : parser(p) {
      if (++parser.depth_ > kMaxNesting)
        parser.fail(offset, "nesting deeper than " + std::to_string(kMaxNesting) + " levels");
    }
    ~DepthGuard() { --parser.depth_; }
  };

  // Returns '\0' past the end, so lookahead needs no bounds checks.
  char at(std::size_t i) const { return i < s_.size() ? s_[i] : '\0'; }
  char peek() const { return at(pos_); }
  bool starts(std::string_view what, std::size_t i) const {
    // min clamps i, so substr never throws when i is past the end.
    return s_.substr(std::min(i, s_.size())).starts_with(what);
  }
  bool starts(std::string_view what) const { return starts(what, pos_); }

  Location locate(std::size_t offset) const {
    auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    std::size_t line = static_cast<std::size_t>(it - line_starts_.begin());
    return {line, offset - line_starts_[line - 1] + 1};
  }

  [[noreturn]] void fail(std::size_t offset, std::string reason) const {
    Location loc = locate(offset);
    throw ParseError(SourcePosition{name_, loc.line, loc.column}, std::move(reason));
  }

  [[noreturn]] void unexpected(std::string_view expected) const {
    // Only the single character at the cursor is quoted.
    std::string found = pos_ >= s_.size() ? "end of input" : "\"" + std::string(1, s_[pos_]) + "\"";
    fail(pos_, "expected " + std::string(expected) + " but found " + found);
  }

  void skip_space() {
    while (pos_ < s_.size() && is_space(s_[pos_]))
      ++pos_;
  }

  // `~}}`, or `}~}}` for a triple-brace tag; returns whether `~` was written.
  bool consume_close(Closer closer = Closer::Double) {
    const bool triple = closer == Closer::Triple;
    skip_space();
    // A triple-stash needs its extra brace before the optional `~`, as in `}~}}`.
    if (triple) {
      if (peek() != '}') unexpected("\"}}}\"");
      ++pos_;
    }
    bool strip = false;
    if (peek() == '~') {
      strip = true;
      ++pos_;
    }
    if (!starts("}}")) unexpected(triple ? "\"}}}\"" : "\"}}\"");
    // A `}}}` after a plain tag is a stray brace; after `~}}` or an inverse closer the check is
    // skipped and the brace stays text.
    if (closer == Closer::Double && !strip && starts("}}}"))
      fail(pos_, "expected \"}}\" but found \"}}}\"");
    pos_ += 2;
    return strip;
  }

  bool at_close() const {
    // Lookahead only: pos_ does not move.
    std::size_t p = pos_;
    while (p < s_.size() && is_space(s_[p]))
      ++p;
    if (at(p) == '~') ++p;
    return starts("}}", p);
  }

  // ---- statements ----

  End parse_body(Program& program) {
    while (pos_ < s_.size()) {
      parse_content(program);
      if (pos_ >= s_.size()) break;
      // Every tag that does not end a body returns a default End of kind Eof, which here means
      // "keep going".
      if (auto end = parse_tag(program); end.kind != EndKind::Eof) return end;
    }
    return End{EndKind::Eof, pos_, {}, {}};
  }

  void add_content(Program& program, std::string text) {
    // Empty pieces between tags never become nodes.
    if (text.empty()) return;
    program.body.emplace_back(Content{text, text});
  }

  // Text up to the next tag; `\{{` writes a literal `{{`, `\\{{` a backslash and a tag.
  // Escaped mustaches may follow one another, so the scan goes on until a real tag.
  void parse_content(Program& program) {
    for (;;) {
      std::size_t open = s_.find("{{", pos_);
      if (open == std::string_view::npos) {
        add_content(program, std::string(s_.substr(pos_)));
        pos_ = s_.size();
        return;
      }
      std::string text(s_.substr(pos_, open - pos_));
      pos_ = open;
      // One backslash escapes the tag. With two, one backslash is dropped and kept as text and the
      // tag is parsed, so `\\{{x}}` writes `\` followed by x.
      bool escaped = text.ends_with('\\') && !text.ends_with("\\\\");
      if (text.ends_with('\\')) text.pop_back();
      add_content(program, std::move(text));
      if (!escaped) return;
      add_content(program, escaped_text());
    }
  }

  // The text after `\`: from `{{` to the next tag or escaped tag.
  std::string escaped_text() {
    // The search starts after the escaped `{{` itself. Backslashes just before the next `{{` are
    // left for parse_content, so in `\{{a}}\{{b}}` both tags are read as text.
    std::size_t next = s_.find("{{", pos_ + 2);
    std::size_t end = next == std::string_view::npos ? s_.size() : next;
    if (next != std::string_view::npos && end > pos_ + 2 && s_[end - 1] == '\\') {
      --end;
      if (end > pos_ + 2 && s_[end - 1] == '\\') --end;
    }
    std::string text(s_.substr(pos_, end - pos_));
    pos_ = end;
    return text;
  }

  End parse_tag(Program& program) {
    std::size_t start = pos_;
    // Four braces open a raw block, whose body is never parsed.
    if (starts("{{{{")) {
      parse_raw_block(program);
      return {};
    }
    pos_ += 2;
    bool strip_open = false;
    if (peek() == '~') {
      strip_open = true;
      ++pos_;
    }
    switch (peek()) {
      case '!':
        parse_comment(program, strip_open);
        return {};
      case '>':
        ++pos_;
        parse_partial(program, start, strip_open);
        return {};
      case '#':
        ++pos_;
        if (peek() == '>') {
          ++pos_;
          parse_block(program, Block::Kind::PartialBlock, start, strip_open, Opening::Normal);
        } else if (peek() == '*') {
          ++pos_;
          parse_block(program, Block::Kind::Inline, start, strip_open, Opening::Normal);
        } else {
          parse_block(program, Block::Kind::Section, start, strip_open, Opening::Normal);
        }
        return {};
      case '/':
        ++pos_;
        return parse_close(start, strip_open);
      case '^':
        ++pos_;
        if (at_close())
          return End{EndKind::Inverse, start, {strip_open, consume_close(Closer::Inverse)}, {}};
        parse_block(program, Block::Kind::Section, start, strip_open, Opening::Inverted);
        return {};
      case '{':
        ++pos_;
        parse_mustache(program, start, strip_open, Stash::Triple);
        return {};
      case '&':
        ++pos_;
        parse_mustache(program, start, strip_open, Stash::Ampersand);
        return {};
      case '*':
        fail(start, "decorators other than \"{{#*inline}}\" are not supported");
      default:
        break;
    }
    // `{{else}}` is recognised only after all the sigils, so only as a plain double-stash tag.
    if (auto end = parse_else(start, strip_open)) return *end;
    parse_mustache(program, start, strip_open, Stash::Double);
    return {};
  }

  // `{{else}}` ends a block's main part; `{{else x}}` starts a chained block.
  std::optional<End> parse_else(std::size_t start, bool strip_open) {
    std::size_t p = pos_;
    while (p < s_.size() && is_space(s_[p]))
      ++p;
    if (!starts("else", p)) return std::nullopt;
    char after = at(p + 4);
    // "else" must be followed by space, `~` or `}`, so `{{elsewhere}}` stays an ordinary mustache.
    if (!(is_space(after) || after == '~' || after == '}')) return std::nullopt;
    pos_ = p + 4;
    if (at_close())
      return End{EndKind::Inverse, start, {strip_open, consume_close(Closer::Inverse)}, {}};
    // A chained else needs whitespace before its helper name.
    if (!is_space(after)) return std::nullopt;
    // pos_ stays after "else" so that parse_chained reads the chained call from here.
    return End{EndKind::Chain, start, {.open = strip_open}, {}};
  }

  void parse_comment(Program& program, bool strip_open) {
    std::size_t start = pos_;
    bool strip_close = false;
    // `{{!-- --}}` comments may contain `}}` and end only at `--}}` or `--~}}`.
    if (starts("!--")) {
      std::size_t from = pos_ + 3;
      for (;;) {
        std::size_t dash = s_.find("--", from);
        if (dash == std::string_view::npos) fail(start, "unclosed comment: expected \"--}}\"");
        if (starts("}}", dash + 2)) {
          pos_ = dash + 4;
          break;
        }
        if (starts("~}}", dash + 2)) {
          strip_close = true;
          pos_ = dash + 5;
          break;
        }
        // Moving on by one character lets "---}}" still find its final "--".
        from = dash + 1;
      }
    } else {
      std::size_t close = s_.find("}}", pos_);
      if (close == std::string_view::npos) fail(start, "unclosed comment: expected \"}}\"");
      // close > pos_ + 1 keeps the `!` itself from being read as `~`, so `{{!}}` has no strip.
      strip_close = close > pos_ + 1 && s_[close - 1] == '~';
      pos_ = close + 2;
    }
    program.body.emplace_back(Comment{{strip_open, strip_close}});
  }

  void parse_mustache(Program& program, std::size_t start, bool strip_open, Stash stash) {
    Mustache m;
    // Only `{{x}}` escapes; `{{&x}}` and `{{{x}}}` are both raw.
    m.escaped = stash == Stash::Double;
    m.call = parse_call(start, nullptr);
    check_head(m.call, start);
    m.strip = {strip_open, consume_close(stash == Stash::Triple ? Closer::Triple : Closer::Double)};
    program.body.emplace_back(std::move(m));
  }

  void check_head(const Call& call, std::size_t start) const {
    // Literal heads are turned into names by literal(), so in practice a subexpression head such
    // as `{{(x)}}` is what fails here.
    if (call.head.kind != Expr::Kind::Path) fail(start, "a tag must start with a name or path");
  }

  void parse_partial(Program& program, std::size_t start, bool strip_open) {
    Partial p;
    p.call = parse_call(start, nullptr);
    check_partial_call(p.call, start);
    p.strip = {strip_open, consume_close()};
    program.body.emplace_back(std::move(p));
  }

  void check_partial_call(const Call& call, std::size_t start) const {
    // At most one positional argument, which becomes the partial's context; hash arguments are not
    // limited.
    if (call.params.size() > 1)
      fail(start, "Unsupported number of partial arguments: " + std::to_string(call.params.size()));
  }

  End parse_close(std::size_t start, bool strip_open) {
    skip_space();
    // A literal head becomes a name, so `{{/"x"}}` closes `x`.
    Expr head = parse_expr(Role::Head);
    if (head.kind != Expr::Kind::Path) fail(start, "a closing tag must name its block");
    return End{EndKind::Close, start, {strip_open, consume_close()}, head.path.original};
  }

  void parse_raw_block(Program& program) {
    std::size_t start = pos_;
    // Skips `{{{{`.
    pos_ += 4;
    Block block;
    block.call = parse_call(start, nullptr);
    check_head(block.call, start);
    skip_space();
    if (!starts("}}}}")) unexpected("\"}}}}\"");
    pos_ += 4;
    std::size_t content_start = pos_;
    // Counts nested raw openings, so that their `{{{{/x}}}}` does not end the outer raw block
    // early.
    std::size_t depth = 0;
    for (std::size_t from = pos_;;) {
      std::size_t open = s_.find("{{{{", from);
      if (open == std::string_view::npos)
        fail(start, "raw block \"" + block.call.head.path.original + "\" is never closed");
      if (at(open + 4) != '/') {
        ++depth;
        from = open + 4;
        continue;
      }
      if (depth > 0) {
        --depth;
        from = open + 4;
        continue;
      }
      std::size_t close = s_.find("}}}}", open);
      if (close == std::string_view::npos) fail(open, "expected \"}}}}\"");
      // The name between `{{{{/` and `}}}}`, with whitespace trimmed on both sides.
      std::string_view name = s_.substr(open + 5, close - open - 5);
      while (!name.empty() && is_space(name.back()))
        name.remove_suffix(1);
      while (!name.empty() && is_space(name.front()))
        name.remove_prefix(1);
      if (name != block.call.head.path.original)
        fail(open, "\"" + block.call.head.path.original + "\" doesn't match \"" +
                       std::string(name) + "\"");
      block.program = std::make_unique<Program>();
      // The whole body is kept verbatim as a single Content node.
      add_content(*block.program, std::string(s_.substr(content_start, open - content_start)));
      pos_ = close + 4;
      break;
    }
    program.body.emplace_back(std::move(block));
  }

  void parse_block(Program& program, Block::Kind kind, std::size_t start, bool strip_open,
                   Opening opening) {
    // Counts this block toward kMaxNesting until it returns.
    DepthGuard guard(*this, start);
    Block block;
    block.kind = kind;
    std::vector<std::string> params;
    // Only sections read `as |a b|`; for inline and partial blocks `as` would be parsed as a
    // parameter.
    block.call = parse_call(start, kind == Block::Kind::Section ? &params : nullptr);
    check_head(block.call, start);
    if (kind == Block::Kind::Inline) check_inline(block.call, start);
    if (kind == Block::Kind::PartialBlock) check_partial_call(block.call, start);
    block.open_strip = {strip_open, consume_close()};
    End end = parse_parts(block, std::move(params), start);
    // The comparison uses the written text, separators included, so `{{#a.b}}` must close with
    // `{{/a.b}}` and `{{/a/b}}` does not match.
    if (end.name != block.call.head.path.original)
      fail(end.offset,
           "\"" + block.call.head.path.original + "\" doesn't match \"" + end.name + "\"");
    if (kind != Block::Kind::Section && block.inverse)
      fail(start, "this block cannot have an {{else}} part");
    // An inverted block is parsed like a normal one and then swapped, so its first part renders
    // when the value is falsy.
    if (opening == Opening::Inverted) std::swap(block.program, block.inverse);
    if (kind == Block::Kind::Inline)
      program.inlines.emplace_back(block.call.params[0].literal.get<std::string>(),
                                   block.program.get());
    program.body.emplace_back(std::move(block));
  }

  void check_inline(const Call& call, std::size_t start) const {
    if (call.head.path.original != "inline")
      fail(start, "decorators other than \"{{#*inline}}\" are not supported");
    if (call.params.size() != 1 || call.params[0].kind != Expr::Kind::Literal ||
        !call.params[0].literal.is_string())
      fail(start, "\"{{#*inline}}\" takes one partial name in quotes");
  }

  // The main part, then an `{{else}}` part or a chained `{{else x}}` block; returns the
  // closing tag.
  End parse_parts(Block& block, std::vector<std::string> params, std::size_t start) {
    block.program = std::make_unique<Program>();
    block.program->block_params = std::move(params);
    // Only blocks that declare parameters push a frame, so a path's param_frame counts declaring
    // blocks only; the renderer pushes a ParamFrame under the same condition.
    bool declares = !block.program->block_params.empty();
    if (declares) block_params_.push_back(&block.program->block_params);
    End end = parse_body(*block.program);
    // Popped before any else part, so the names are not visible there.
    if (declares) block_params_.pop_back();
    if (end.kind == EndKind::Inverse) {
      block.inverse_strip = end.strip;
      block.inverse = std::make_unique<Program>();
      end = parse_body(*block.inverse);
      if (end.kind == EndKind::Inverse) fail(end.offset, "a block can have only one {{else}} part");
      if (end.kind == EndKind::Chain) fail(end.offset, "\"{{else x}}\" cannot follow \"{{else}}\"");
    } else if (end.kind == EndKind::Chain) {
      block.inverse_strip = end.strip;
      block.inverse = std::make_unique<Program>();
      block.inverse->chained = true;
      // The chained block takes the closing tag that the whole chain shares: in `{{#if a}}x{{else
      // if b}}y{{/if}}` the inner `if b` receives `{{/if}}`, and parse_block checks it against the
      // outer name.
      end = parse_chained(*block.inverse, end.offset);
    }
    if (end.kind != EndKind::Close)
      fail(start, "block \"" + block.call.head.path.original +
                      "\" is never closed: expected \"{{/" + block.call.head.path.original +
                      "}}\"");
    block.close_strip = end.strip;
    return end;
  }

  End parse_chained(Program& chain, std::size_t start) {
    // Every link of an `{{else if}}` chain adds a level toward kMaxNesting.
    DepthGuard guard(*this, start);
    Block block;
    std::vector<std::string> params;
    block.call = parse_call(start, &params);
    check_head(block.call, start);
    // The open-side `~` of `{{else` was already stored as the outer block's inverse_strip; only
    // the close side is kept here.
    block.open_strip.close = consume_close();
    End end = parse_parts(block, std::move(params), start);
    chain.body.emplace_back(std::move(block));
    return end;
  }

  // ---- expressions ----

  // head, parameters, hash and (when `block_params` is given) `as |a b|`.
  Call parse_call(std::size_t start, std::vector<std::string>* block_params) {
    Call call;
    // The tag's start position, used later for render errors.
    call.location = locate(start);
    skip_space();
    call.head = parse_expr(Role::Head);
    for (;;) {
      skip_space();
      char c = peek();
      // Stops at end of input, at a closer or at the `)` of an enclosing subexpression; the caller
      // checks which one.
      if (c == '\0' || c == '}' || c == '~' || c == ')') break;
      // `as` counts only when whitespace and then `|` follow; otherwise pos_ is restored and `as`
      // is read as a plain parameter.
      if (block_params && starts("as") && is_space(at(pos_ + 2))) {
        std::size_t save = pos_;
        pos_ += 2;
        skip_space();
        if (peek() == '|') {
          ++pos_;
          parse_block_params(*block_params);
          break;
        }
        pos_ = save;
      }
      if (auto key = hash_key()) {
        skip_space();
        call.hash.emplace_back(std::move(*key), parse_expr(Role::Argument));
        continue;
      }
      // Positional parameters may not follow hash arguments.
      if (!call.hash.empty()) unexpected("a hash argument (key=value)");
      call.params.push_back(parse_expr(Role::Argument));
    }
    return call;
  }

  void parse_block_params(std::vector<std::string>& names) {
    for (;;) {
      skip_space();
      if (peek() == '|') {
        ++pos_;
        break;
      }
      std::size_t begin = pos_;
      while (pos_ < s_.size() && is_id_char(s_[pos_]))
        ++pos_;
      if (begin == pos_) unexpected("a block parameter name or \"|\"");
      names.emplace_back(s_.substr(begin, pos_ - begin));
    }
    // `as ||` is rejected.
    if (names.empty()) fail(pos_, "\"as ||\" declares no block parameter");
  }

  // `key=` ahead: consumes it and returns the key.
  std::optional<std::string> hash_key() {
    // Lookahead: pos_ is restored when no `=` follows, so the same text is read again as an
    // expression.
    std::size_t save = pos_;
    std::string key;
    if (peek() == '[') {
      key = bracket_segment();
    } else {
      while (pos_ < s_.size() && is_id_char(s_[pos_]))
        ++pos_;
      key = std::string(s_.substr(save, pos_ - save));
    }
    skip_space();
    // Whitespace is allowed before `=`; the caller skips any after it.
    if (!key.empty() && peek() == '=') {
      ++pos_;
      return key;
    }
    pos_ = save;
    return std::nullopt;
  }

  Expr parse_expr(Role role) {
    std::size_t start = pos_;
    char c = peek();
    if (c == '(') {
      DepthGuard guard(*this, start);
      ++pos_;
      Expr e;
      e.kind = Expr::Kind::Sub;
      e.sub = std::make_unique<Call>(parse_call(start, nullptr));
      skip_space();
      if (peek() != ')') unexpected("\")\"");
      ++pos_;
      return e;
    }
    // A quoted head such as `{{"foo"}}` becomes the name foo.
    if (c == '"' || c == '\'') return literal(Json(string_literal()), role, std::nullopt);
    if (auto text = keyword_or_number()) {
      Json value = literal_value(*text);
      return literal(std::move(value), role, *text);
    }
    Expr e;
    e.path = parse_path();
    return e;
  }

  // In a tag's head a literal names a helper or value: `{{"foo"}}` reads `foo`.
  Expr literal(Json value, Role role, std::optional<std::string> text) {
    Expr e;
    if (role == Role::Argument) {
      e.kind = Expr::Kind::Literal;
      e.literal = std::move(value);
      return e;
    }
    // Numbers and keywords keep their written form, so a head `{{1}}` names the path "1".
    std::string name = text ? *text : value.get<std::string>();
    e.path.parts.push_back(name);
    e.path.original = std::move(name);
    return e;
  }

  std::string string_literal() {
    char quote = s_[pos_];
    std::size_t start = pos_++;
    std::string out;
    while (pos_ < s_.size() && s_[pos_] != quote) {
      // Only a backslash before the same quote escapes; any other backslash is kept.
      if (s_[pos_] == '\\' && at(pos_ + 1) == quote) ++pos_;
      out += s_[pos_++];
    }
    if (pos_ >= s_.size()) fail(start, "unclosed string literal");
    ++pos_;
    return out;
  }

  // A number, true, false, null or undefined followed by the end of the token.
  std::optional<std::string> keyword_or_number() {
    std::size_t p = pos_;
    // A leading '-' applies only to numbers; `-x` falls through to the path reader, since '-' is a
    // name character.
    if (at(p) == '-') ++p;
    std::size_t digits = p;
    while (at(p) >= '0' && at(p) <= '9')
      ++p;
    if (p > digits) {
      // The '.' is taken only when a digit follows, so "1.5" is a number while "1.a" is not a
      // literal.
      if (at(p) == '.' && at(p + 1) >= '0' && at(p + 1) <= '9') {
        ++p;
        while (at(p) >= '0' && at(p) <= '9')
          ++p;
      }
      // `12abc` is not a number and is read as a path instead.
      if (is_literal_end(at(p))) return take(p);
      return std::nullopt;
    }
    for (std::string_view word : {"true", "false", "null", "undefined"})
      if (starts(word) && is_literal_end(at(pos_ + word.size()))) return take(pos_ + word.size());
    return std::nullopt;
  }

  std::string take(std::size_t end) {
    std::string text(s_.substr(pos_, end - pos_));
    pos_ = end;
    return text;
  }

  static Json literal_value(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    if (text == "null" || text == "undefined") return nullptr;
    if (text.find('.') == std::string::npos) {
      std::int64_t n = 0;
      auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      // Out-of-range integers (ec not success) fall through to strtod, so "99999999999999999999"
      // becomes a double.
      if (ec == std::errc() && ptr == text.data() + text.size()) return n;
    }
    return std::strtod(text.c_str(), nullptr);
  }

  std::string bracket_segment() {
    std::size_t start = pos_++;
    std::string out;
    while (pos_ < s_.size() && s_[pos_] != ']') {
      // Inside brackets, `\]` and `\\` are escapes.
      if (s_[pos_] == '\\' && (at(pos_ + 1) == ']' || at(pos_ + 1) == '\\')) ++pos_;
      out += s_[pos_++];
    }
    if (pos_ >= s_.size()) fail(start, "unclosed \"[\" in a path");
    ++pos_;
    return out;
  }

  Path parse_path() {
    std::size_t start = pos_;
    Path path;
    if (peek() == '@') {
      // The '@' is kept in original, so error messages and partial names show it.
      path.root = Path::Root::Data;
      path.original = "@";
      ++pos_;
    }
    char separator = 0;
    for (;;) {
      std::string segment;
      bool literal = false;
      if (starts("..")) {
        segment = "..";
        pos_ += 2;
      } else if (peek() == '.' && is_id_end(at(pos_ + 1))) {
        segment = ".";
        ++pos_;
      } else if (peek() == '[') {
        segment = bracket_segment();
        literal = true;
      } else if (is_id_char(peek())) {
        std::size_t begin = pos_;
        while (pos_ < s_.size() && is_id_char(s_[pos_]))
          ++pos_;
        segment = std::string(s_.substr(begin, pos_ - begin));
        // A name must end at a legal character, so `{{a!}}` fails.
        if (!is_id_end(peek())) unexpected("the end of the name");
      } else {
        unexpected("a name or path");
      }
      if (separator) path.original += separator;
      path.original += segment;
      // `this`, `.` and `..` are valid only at the start, while a bracketed `[this]` is an
      // ordinary key. `../../x` gives depth 2 and parts {x}; `a/..` fails.
      if (!literal && (segment == ".." || segment == "." || segment == "this")) {
        if (!path.parts.empty()) fail(start, "Invalid path: " + path.original);
        path.scoped = true;
        if (segment == "..") ++path.depth;
      } else {
        path.parts.push_back(std::move(segment));
      }
      char next = peek();
      // A separator is consumed only when a segment follows it, so a trailing `.` or `/` is left
      // for the caller.
      if ((next == '.' || next == '/') &&
          (is_id_char(at(pos_ + 1)) || at(pos_ + 1) == '[' || at(pos_ + 1) == '.')) {
        separator = next;
        ++pos_;
        continue;
      }
      break;
    }
    resolve_block_param(path);
    return path;
  }

  void resolve_block_param(Path& path) const {
    // Data paths and scoped paths never refer to block parameters, so `this.item` reads the
    // context even when item is a block parameter.
    if (path.root != Path::Root::Context || path.scoped || path.parts.empty()) return;
    for (std::size_t frame = 0; frame < block_params_.size(); ++frame) {
      // Searches innermost first: in `{{#each a as |x|}}{{#each b as |y|}}{{x.n}}` the name x is
      // found in frame 1, index 0, leaving parts {n}.
      const auto& names = *block_params_[block_params_.size() - 1 - frame];
      auto it = std::find(names.begin(), names.end(), path.parts.front());
      if (it == names.end()) continue;
      path.root = Path::Root::BlockParam;
      path.param_frame = frame;
      path.param_index = static_cast<std::size_t>(it - names.begin());
      // The first part is replaced by the parameter reference; the remaining parts dig into its
      // value.
      path.parts.erase(path.parts.begin());
      return;
    }
  }
};

}  // namespace

std::unique_ptr<Program> parse(std::string_view text, const std::string& name) {
  return Parser(text, name).parse_root();
}

}  // namespace hbs::detail
