#pragma once

// The syntax tree a template compiles to. Built once by the parser, then only read.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <handlebars/helper.hpp>
#include <nlohmann/json.hpp>

namespace hbs::detail {

/// 1-based position of a tag in its template.
struct Location {
  std::size_t line = 0;
  std::size_t column = 0;
};

/// `~` markers of one tag: `open` right after `{{`, `close` right before `}}`.
struct StripFlags {
  bool open = false;
  bool close = false;
};

/// A path such as `a.b`, `../x`, `@index`, `this`, or a block parameter.
struct Path {
  enum class Root { Context, Data, BlockParam };
  Root root = Root::Context;
  std::size_t depth = 0;           // `../` steps (context) or `@../` steps (data)
  bool scoped = false;             // starts with this, `.` or `..`: never a helper name
  std::size_t param_frame = 0;     // block parameters: enclosing declaring blocks to skip
  std::size_t param_index = 0;     // block parameters: position in `as |...|`
  std::vector<std::string> parts;  // segments to look up, in order
  std::string original;            // the path as written (partial names use it)

  /// Returns whether this path can name a helper: one plain segment.
  bool is_name() const {
    return root == Root::Context && depth == 0 && !scoped && parts.size() == 1;
  }
};

struct Call;

/// A parameter, hash value or tag head.
struct Expr {
  enum class Kind { Path, Literal, Sub };
  Kind kind = Kind::Path;
  Path path;
  Json literal;
  std::unique_ptr<Call> sub;
};

/// A head with its parameters and hash: the inside of a tag or a subexpression.
struct Call {
  Expr head;
  std::vector<Expr> params;
  std::vector<std::pair<std::string, Expr>> hash;
  Location location;
};

struct Program;

/// Literal text between tags.
struct Content {
  std::string value;     // the text to write, after whitespace control
  std::string original;  // the text as written (standalone detection reads it)
  bool left_stripped = false;
  bool right_stripped = false;
};

/// `{{expr}}`, `{{{expr}}}` or `{{&expr}}`.
struct Mustache {
  Call call;
  bool escaped = true;
  StripFlags strip;
};

/// `{{! ...}}` or `{{!-- ... --}}`.
struct Comment {
  StripFlags strip;
};

/// `{{#x}}...{{/x}}`, `{{^x}}...{{/x}}`, `{{{{raw}}}}...`, `{{#> p}}...` or `{{#*inline}}`.
struct Block {
  enum class Kind { Section, PartialBlock, Inline };
  Kind kind = Kind::Section;
  Call call;
  std::unique_ptr<Program> program;  // main block, absent for `{{^x}}`
  std::unique_ptr<Program> inverse;  // `{{else}}` part or the body of `{{^x}}`
  StripFlags open_strip;
  StripFlags inverse_strip;
  StripFlags close_strip;
};

/// `{{> name context key=value}}`.
struct Partial {
  Call call;           // head: the name; at most one parameter: the context
  std::string indent;  // set for a standalone partial: prefix of each output line
  StripFlags strip;
};

using Node = std::variant<Content, Mustache, Comment, Block, Partial>;

/// A sequence of nodes: a template body or a block's part.
struct Program {
  std::vector<Node> body;
  std::vector<std::string> block_params;                        // names declared by `as |...|`
  std::vector<std::pair<std::string, const Program*>> inlines;  // `{{#*inline}}` partials
  bool chained = false;  // holds only the block of an `{{else x}}`
};

}  // namespace hbs::detail
