#pragma once

// Rendering state. Every frame lives on the C++ stack of the rendering thread; the
// engine and the syntax trees are only read.

#include <span>
#include <string>
#include <vector>

#include <handlebars/engine.hpp>

#include "ast.hpp"

namespace hbs::detail {

/// Deepest nesting of blocks and partials while rendering (recursive partials included).
inline constexpr std::size_t kMaxRenderDepth = 256;

/// An evaluated expression: a reference into the context, or a value of its own.
struct Value {
  const Json* ref = nullptr;
  Json owned;

  /// Returns the value (null when the path had no value).
  const Json& get() const { return ref ? *ref : owned; }
  /// Returns whether there is no value or it is null.
  bool is_null() const { return get().is_null(); }
};

/// The chain of contexts that `../` walks; `context` is the innermost.
struct Depth {
  const Json* context;
  const Depth* up;
};

/// Values of one block's `as |...|` parameters.
struct ParamFrame {
  const ParamFrame* up;
  std::span<const Value> values;
};

struct PartialBlockRef;

/// `@` data: the iteration variables of an `each`, the current `@partial-block`.
struct DataFrame {
  const DataFrame* parent = nullptr;
  bool iteration = false;
  std::size_t index = 0;
  bool first = false;
  bool last = false;
  const std::string* key = nullptr;  // set when iterating an object
  bool sets_partial_block = false;
  const PartialBlockRef* partial_block = nullptr;
};

/// Inline partials in scope: those of `program` and then of `up`.
struct InlineScope {
  const InlineScope* up;
  const Program* program;
};

/// Everything a node is rendered against.
struct Scope {
  const Depth* depth;
  const ParamFrame* params;
  const DataFrame* data;
  const InlineScope* inlines;

  /// Returns the current context.
  const Json& context() const { return *depth->context; }
};

/// The block of a `{{#> partial}}` call, rendered by `{{> @partial-block}}`.
struct PartialBlockRef {
  const Program* program;
  Scope scope;                   // where the block was written
  const PartialBlockRef* outer;  // the partial block current there
  const std::string* template_name;
};

class Renderer;

/// Whether written values are HTML-escaped.
enum class Escaping { Html, None };

/// One helper call as the renderer sees it.
struct Invocation {
  Renderer& renderer;
  std::string_view name;
  const Call& call;
  const Scope& scope;
  const Program* main = nullptr;
  const Program* inverse = nullptr;
  std::vector<Value> params{};
  std::vector<Value> hash_values{};
  std::vector<HashArg> hash{};
  bool has_result = false;
  Json result{};
};

/// Gives the built-in helpers access to the renderer behind a HelperCall.
struct HelperAccess {
  /// Returns the invocation behind `call`.
  static Invocation& of(HelperCall& call) { return call.invocation_; }
  /// Returns a HelperCall over `invocation`.
  static HelperCall make(Invocation& invocation) { return HelperCall(invocation); }
};

/// Renders one template into one output buffer.
class Renderer {
 public:
  /// Prepares to append to `out`, with `root` as the context and `@root`.
  Renderer(const Engine& engine, const Json& root, std::string& out,
           const std::string& template_name, const RenderOptions& options);

  /// Renders a template's root program.
  void render(const Program& program);

  /// Renders `program` (nothing when null) with `context` (the current one when null),
  /// block parameter values `params` and data frame `data` (the current one when null).
  void enter(const Program* program, const Scope& scope, const Json* context,
             std::span<const Value> params = {}, const DataFrame* data = nullptr);
  /// Renders `main` once per element of an array or member of an object, with the
  /// iteration's data variables and block parameters; `inverse` when there is none.
  void iterate(const Json& collection, const Program* main, const Program* inverse,
               const Scope& scope);
  /// Appends `text` to the output buffer being written (a subexpression has its own); throws
  /// RenderError when that passes the output limit.
  void append(std::string_view text);
  /// Returns the engine (helpers, templates, log sink).
  const Engine& engine() const { return engine_; }
  /// Throws a RenderError at `location` of the template being rendered.
  [[noreturn]] void fail(const Location& location, std::string reason) const;

 private:
  const Engine& engine_;
  const Json& root_;
  std::string* out_;
  const std::string* template_name_;
  const std::string& root_name_;
  const RenderOptions& options_;
  std::size_t depth_ = 0;

  /// Throws the output-limit error once the buffer being written holds more than the limit.
  void check_output_limit() const;
  [[noreturn]] void fail_output_limit() const;

  void program(const Program& program, const Scope& scope);
  void mustache(const Mustache& node, const Scope& scope);
  void block(const Block& node, const Scope& scope);
  void section(const Block& node, const Json& value, const Scope& scope);
  void partial(const Call& call, const std::string& indent, const Block* block, const Scope& scope);
  void named_partial(const std::string& name, const Call& call, const Block* block,
                     const Scope& scope);
  void partial_block(const Call& call, const Scope& scope);
  /// Returns `@partial-block` as a value: the text of the block rendered without a
  /// context, or no value outside a partial called with a block.
  Value partial_block_value(const Scope& scope);
  /// Renders the block of `ref` where it was written, with `context` and data
  /// variables from `data_parent` (none when null).
  void render_partial_block(const PartialBlockRef& ref, const Json& context,
                            const DataFrame* data_parent);
  const Program* find_partial(std::string_view name, const Scope& scope,
                              const std::string*& template_name) const;
  std::string partial_name(const Expr& head, const Scope& scope);
  Value partial_context(const Call& call, const Scope& scope);

  Value eval(const Expr& expr, const Scope& scope);
  Value resolve(const Path& path, const Scope& scope);
  Value resolve_data(const Path& path, const Scope& scope);
  Value subexpression(const Call& call, const Scope& scope);
  void run(const Helper& helper, Invocation& invocation);
  void invoke(const Helper& helper, std::string_view name, const Call& call, const Scope& scope,
              const Program* main, const Program* inverse, Escaping escaping);
  void write(const Json& value, Escaping escaping);
  void check_call_target(const Call& call, const Value& value) const;
};

}  // namespace hbs::detail
