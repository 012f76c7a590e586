/*
 * Walks a Program tree and appends its output to a string, carrying a Scope of linked stack
 * frames: Depth for contexts reached with `../`, ParamFrame for block parameter values, DataFrame
 * for @index, @key and the current partial block, and InlineScope for inline partials. program
 * dispatches each node. mustache and block call a registered helper when one matches the name, and
 * otherwise resolve a path. enter pushes frames for a nested program. Partials swap template_name_
 * so errors name the right template. Every write is checked against the output limit, and blocks,
 * partials and subexpressions count toward kMaxRenderDepth. All frames live on the stack of the
 * calls that create them.
 */
#include "renderer.hpp"

#include <algorithm>
#include <charconv>

#include "text.hpp"

namespace hbs::detail {
namespace {

// Counts one level of rendering depth for the lifetime of the guard.
class DepthGuard {
 public:
  DepthGuard(std::size_t& depth, const Renderer& renderer, const Location& location)
      : depth_(depth) {
    if (++depth_ > kMaxRenderDepth)
      renderer.fail(location, "nesting deeper than " + std::to_string(kMaxRenderDepth) +
                                  " levels of blocks and partials");
  }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  std::size_t& depth_;
};

// Points the renderer's output at another buffer for the lifetime of the guard.
class Redirect {
 public:
  // Restores the saved pointer on destruction, also while an exception unwinds; used to capture a
  // subexpression's or a partial block's output in a local string.
  Redirect(std::string*& slot, std::string& buffer) : slot_(slot), saved_(slot) { slot_ = &buffer; }
  ~Redirect() { slot_ = saved_; }
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

 private:
  std::string*& slot_;
  std::string* saved_;
};

const Json* member(const Json* value, const std::string& part) {
  // Objects are read by key and arrays by decimal index; a path part on anything else finds
  // nothing.
  if (value->is_object()) {
    auto it = value->find(part);
    return it == value->end() ? nullptr : &*it;
  }
  if (value->is_array()) {
    std::size_t index = 0;
    auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), index);
    // The end-pointer check rejects "1a"; from_chars rejects "-1" and "+1". On ["a","b"], "1"
    // gives "b" and "5" gives nothing.
    if (ec != std::errc() || ptr != part.data() + part.size() || index >= value->size())
      return nullptr;
    return &(*value)[index];
  }
  return nullptr;
}

// Looks `parts` up from `start`; a missing step gives no value.
Value dig(const Json* start, const std::vector<std::string>& parts, std::size_t from = 0) {
  const Json* current = start;
  for (std::size_t i = from; i < parts.size() && current; ++i)
    current = member(current, parts[i]);
  // The result points into start's tree, so it is valid only while that JSON lives.
  return Value{current, {}};
}

Value dig_value(Value base, const std::vector<std::string>& parts, std::size_t from) {
  if (from >= parts.size()) return base;
  if (base.ref) return dig(base.ref, parts, from);
  Value inner = dig(&base.owned, parts, from);
  // The found value is copied, because base.owned goes away on return; a missing step gives null.
  return Value{nullptr, inner.ref ? *inner.ref : Json()};
}

// Indents every line of `out` from `start` on, except an empty last one.
void indent_lines(std::string& out, std::size_t start, const std::string& indent) {
  if (start >= out.size()) return;
  std::string tail = out.substr(start);
  out.resize(start);
  std::size_t line = 0;
  // Each line, with its '\n', gets the indent, and a final line with no '\n' does too, so "a\nb\n"
  // becomes "  a\n  b\n" with no indent after the last newline.
  while (line < tail.size()) {
    std::size_t end = tail.find('\n', line);
    out += indent;
    if (end == std::string::npos) {
      out.append(tail, line);
      break;
    }
    out.append(tail, line, end - line + 1);
    line = end + 1;
  }
}

Escaping escaping(const Mustache& node) {
  return node.escaped ? Escaping::Html : Escaping::None;
}

// The `@partial-block` in effect: set by the nearest partial call with a block.
const PartialBlockRef* current_partial_block(const Scope& scope) {
  const DataFrame* frame = scope.data;
  // A frame that sets the partial block but holds null (a partial called without a block) hides
  // any outer partial block.
  while (frame && !frame->sets_partial_block)
    frame = frame->parent;
  return frame ? frame->partial_block : nullptr;
}

}  // namespace

namespace {

// "64 MiB" for a whole number of MiB, else the bytes.
std::string describe_size(std::size_t bytes) {
  constexpr std::size_t MIB = 1024 * 1024;
  // 67108864 gives "64 MiB"; 1000 gives "1000 bytes".
  if (bytes % MIB == 0) return std::to_string(bytes / MIB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

Renderer::Renderer(const Engine& engine, const Json& root, std::string& out,
                   const std::string& template_name, const RenderOptions& options)
    : engine_(engine),
      root_(root),
      out_(&out),
      template_name_(&template_name),
      root_name_(template_name),
      options_(options) {}

void Renderer::append(std::string_view text) {
  const std::size_t limit = options_.output_limit;
  // The remaining space is computed without underflow: with limit 10 and size 8, 3 bytes exceed
  // the remaining 2, so the call fails before anything is written.
  if (limit != 0 && text.size() > limit - std::min(limit, out_->size())) fail_output_limit();
  out_->append(text);
}

void Renderer::check_output_limit() const {
  // Used after writes that go to *out_ directly, which can pass the limit before this throws.
  if (options_.output_limit != 0 && out_->size() > options_.output_limit) fail_output_limit();
}

void Renderer::fail_output_limit() const {
  // The whole rendering is over budget, not the partial being rendered: name the template asked
  // for.
  throw RenderError(SourcePosition{root_name_, 0, 0},
                    "template output exceeds " + describe_size(options_.output_limit));
}

void Renderer::render(const Program& root) {
  Depth depth{&root_, nullptr};
  // The root data frame is not an iteration, so @index at the top level gives no value.
  DataFrame data;
  Scope scope{&depth, nullptr, &data, nullptr};
  program(root, scope);
}

void Renderer::fail(const Location& location, std::string reason) const {
  throw RenderError(SourcePosition{*template_name_, location.line, location.column},
                    std::move(reason));
}

void Renderer::program(const Program& program, const Scope& outer) {
  // Built every time, but linked into the scope only when this program defines inline partials.
  InlineScope inlines{outer.inlines, &program};
  Scope scope = outer;
  if (!program.inlines.empty()) scope.inlines = &inlines;
  // Comment nodes match no branch and produce nothing.
  for (const Node& node : program.body) {
    if (const auto* content = std::get_if<Content>(&node)) {
      append(content->value);
    } else if (const auto* m = std::get_if<Mustache>(&node)) {
      mustache(*m, scope);
    } else if (const auto* b = std::get_if<Block>(&node)) {
      block(*b, scope);
    } else if (const auto* p = std::get_if<Partial>(&node)) {
      partial(p->call, p->indent, nullptr, scope);
    }
  }
}

void Renderer::enter(const Program* target, const Scope& scope, const Json* context,
                     std::span<const Value> params, const DataFrame* data) {
  if (!target) return;
  // An empty location makes a depth error carry no line or column.
  DepthGuard guard(depth_, *this, {});
  if (!context) context = scope.depth->context;
  Depth pushed{context, scope.depth};
  ParamFrame frame{scope.params, params};
  // The current Depth is reused when the context is unchanged, so `..` inside `{{#if x}}` skips
  // only real context changes.
  Scope inner{context == scope.depth->context ? scope.depth : &pushed,
              target->block_params.empty() ? scope.params : &frame, data ? data : scope.data,
              scope.inlines};
  program(*target, inner);
}

void Renderer::iterate(const Json& collection, const Program* main, const Program* inverse,
                       const Scope& scope) {
  // Falsy values and anything that is neither an array nor an object render the else part.
  if (!is_truthy(collection) || !(collection.is_array() || collection.is_object())) {
    enter(inverse, scope, nullptr);
    return;
  }
  DataFrame frame;
  frame.parent = scope.data;
  frame.iteration = true;
  std::size_t count = collection.size();
  // For objects, the key is copied into a block parameter only when a second one is declared.
  bool wants_key = main && main->block_params.size() > 1;
  Value params[2];
  std::size_t index = 0;
  for (auto it = collection.begin(); it != collection.end(); ++it, ++index) {
    frame.index = index;
    frame.first = index == 0;
    frame.last = index + 1 == count;
    // The first block parameter refers to the element in place; the second is the key for objects
    // or the index for arrays, as in `{{#each list as |item i|}}`.
    params[0].ref = &*it;
    if (collection.is_object()) {
      // Arrays leave key null, so @key gives the index instead.
      frame.key = &it.key();
      if (wants_key) params[1].owned = it.key();
    } else {
      params[1].owned = index;
    }
    enter(main, scope, &*it, params, &frame);
  }
}

void Renderer::write(const Json& value, Escaping escaping) {
  // HTML escaping happens only when the tag asks for it and the options enable it.
  bool escaped = escaping == Escaping::Html && options_.escape == Escape::html;
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (escaped) {
      append_escaped(*out_, text);
      check_output_limit();
    } else {
      append(text);
    }
    return;
  }
  // Numbers, booleans and null are written as is; other non-strings are formatted into a temporary
  // and then escaped.
  if (!escaped || value.is_number() || value.is_boolean() || value.is_null()) {
    append_text(*out_, value);
    check_output_limit();
    return;
  }
  std::string text;
  append_text(text, value);
  append_escaped(*out_, text);
  check_output_limit();
}

void Renderer::check_call_target(const Call& call, const Value& value) const {
  // A tag with arguments whose head is neither a helper nor a non-null value fails as a missing
  // helper; without arguments, the missing value is simply written.
  if ((!call.params.empty() || !call.hash.empty()) && value.is_null())
    fail(call.location, "Missing helper: \"" + call.head.path.original + "\"");
}

void Renderer::mustache(const Mustache& node, const Scope& scope) {
  const Call& call = node.call;
  // Helpers are looked up before the context, so a helper hides a field of the same name.
  if (call.head.path.is_name()) {
    const std::string& name = call.head.path.parts.front();
    if (const Helper* helper = engine_.find_helper(name)) {
      invoke(*helper, name, call, scope, nullptr, nullptr, escaping(node));
      return;
    }
  }
  Value value = resolve(call.head.path, scope);
  check_call_target(call, value);
  write(value.get(), escaping(node));
}

void Renderer::block(const Block& node, const Scope& scope) {
  // Inline blocks write nothing; the parser already listed them in Program::inlines.
  if (node.kind == Block::Kind::Inline) return;
  if (node.kind == Block::Kind::PartialBlock) {
    partial(node.call, {}, &node, scope);
    return;
  }
  const Call& call = node.call;
  if (call.head.path.is_name()) {
    const std::string& name = call.head.path.parts.front();
    if (const Helper* helper = engine_.find_helper(name)) {
      // Block helper results are always written raw.
      invoke(*helper, name, call, scope, node.program.get(), node.inverse.get(), Escaping::None);
      return;
    }
  }
  Value value = resolve(call.head.path, scope);
  check_call_target(call, value);
  section(node, value.get(), scope);
}

// `{{#x}}` on a value: iterate an array, enter an object, otherwise test it.
void Renderer::section(const Block& node, const Json& value, const Scope& scope) {
  if (!is_truthy(value)) {
    enter(node.inverse.get(), scope, nullptr);
  } else if (value.is_array()) {
    iterate(value, node.program.get(), node.inverse.get(), scope);
  } else if (value.is_boolean()) {
    enter(node.program.get(), scope, nullptr);
  } else {
    enter(node.program.get(), scope, &value);
  }
}

void Renderer::run(const Helper& helper, Invocation& invocation) {
  const Call& call = invocation.call;
  invocation.params.reserve(call.params.size());
  for (const Expr& param : call.params)
    invocation.params.push_back(eval(param, invocation.scope));
  if (!call.hash.empty()) {
    invocation.hash_values.reserve(call.hash.size());
    for (const auto& entry : call.hash)
      invocation.hash_values.push_back(eval(entry.second, invocation.scope));
    // The pointers are taken only after every value has been pushed, so no later push can move
    // them.
    for (std::size_t i = 0; i < call.hash.size(); ++i)
      invocation.hash.push_back(HashArg{call.hash[i].first, &invocation.hash_values[i].get()});
  }
  HelperCall helper_call = HelperAccess::make(invocation);
  try {
    helper(helper_call);
  } catch (const Error&) {
    throw;
  } catch (const std::exception& e) {
    fail(call.location, "helper \"" + std::string(invocation.name) + "\": " + e.what());
  }
}

void Renderer::invoke(const Helper& helper, std::string_view name, const Call& call,
                      const Scope& scope, const Program* main, const Program* inverse,
                      Escaping escaping) {
  Invocation invocation{.renderer = *this,
                        .name = name,
                        .call = call,
                        .scope = scope,
                        .main = main,
                        .inverse = inverse};
  run(helper, invocation);
  // A helper that only writes through HelperCall::write has no result to add here.
  if (invocation.has_result) write(invocation.result, escaping);
}

// A subexpression's value: the helper's result, or the text it wrote.
Value Renderer::subexpression(const Call& call, const Scope& scope) {
  if (!call.head.path.is_name()) fail(call.location, "a subexpression must call a helper");
  const std::string& name = call.head.path.parts.front();
  const Helper* helper = engine_.find_helper(name);
  if (!helper) fail(call.location, "Missing helper: \"" + name + "\"");
  std::string text;
  // The helper's writes go into text while the redirect lives; the output is restored on return or
  // throw.
  Redirect redirect(out_, text);
  Invocation invocation{.renderer = *this, .name = name, .call = call, .scope = scope};
  run(*helper, invocation);
  // A result alone keeps its JSON type; if the helper also wrote text, the result is appended to
  // it and the value becomes a string, so writing "a" and setting 1 gives "a1".
  if (text.empty() && invocation.has_result) return Value{nullptr, std::move(invocation.result)};
  if (invocation.has_result) {
    append_text(text, invocation.result);
    // out_ still points at text here, so the limit is checked against the subexpression's own
    // text.
    check_output_limit();
  }
  return Value{nullptr, Json(std::move(text))};
}

Value Renderer::eval(const Expr& expr, const Scope& scope) {
  switch (expr.kind) {
    case Expr::Kind::Literal:
      // The literal is referenced in place in the tree.
      return Value{&expr.literal, {}};
    case Expr::Kind::Sub: {
      DepthGuard guard(depth_, *this, expr.sub->location);
      return subexpression(*expr.sub, scope);
    }
    case Expr::Kind::Path:
      break;
  }
  return resolve(expr.path, scope);
}

Value Renderer::resolve(const Path& path, const Scope& scope) {
  switch (path.root) {
    case Path::Root::Data:
      return resolve_data(path, scope);
    case Path::Root::BlockParam: {
      const ParamFrame* frame = scope.params;
      // Follows param_frame links outward; running past the last frame gives no value.
      for (std::size_t i = 0; i < path.param_frame && frame; ++i)
        frame = frame->up;
      if (!frame || path.param_index >= frame->values.size()) return {};
      const Value& base = frame->values[path.param_index];
      if (base.ref) return dig(base.ref, path.parts);
      return dig_value(Value{nullptr, base.owned}, path.parts, 0);
    }
    case Path::Root::Context:
      break;
  }
  const Depth* depth = scope.depth;
  // One step per `../`; going past the root context gives no value.
  for (std::size_t i = 0; i < path.depth && depth; ++i)
    depth = depth->up;
  if (!depth) return {};
  return dig(depth->context, path.parts);
}

Value Renderer::resolve_data(const Path& path, const Scope& scope) {
  if (path.parts.empty()) return {};
  const std::string& name = path.parts.front();
  // @root.x digs from the render's root context, skipping the "root" part.
  if (name == "root") return dig(&root_, path.parts, 1);
  if (name == "partial-block") return dig_value(partial_block_value(scope), path.parts, 1);
  const DataFrame* frame = scope.data;
  for (std::size_t i = 0; i < path.depth && frame; ++i)
    frame = frame->parent;
  while (frame && !frame->iteration)
    frame = frame->parent;
  if (!frame) return {};
  Value value;
  if (name == "index") {
    value.owned = frame->index;
  } else if (name == "key") {
    value.owned = frame->key ? Json(*frame->key) : Json(frame->index);
  } else if (name == "first") {
    value.owned = frame->first;
  } else if (name == "last") {
    value.owned = frame->last;
  } else {
    return {};
  }
  return dig_value(std::move(value), path.parts, 1);
}

// ---- partials ----

std::string Renderer::partial_name(const Expr& head, const Scope& scope) {
  // A plain name is used as written, so `{{> a/b}}` names "a/b"; any other head, such as a
  // subexpression, is evaluated and turned into text.
  if (head.kind == Expr::Kind::Path) return head.path.original;
  Value value = eval(head, scope);
  std::string name;
  append_text(name, value.get());
  return name;
}

const Program* Renderer::find_partial(std::string_view name, const Scope& scope,
                                      const std::string*& template_name) const {
  for (const InlineScope* s = scope.inlines; s; s = s->up) {
    const auto& inlines = s->program->inlines;
    // Later definitions win within a program, and inner programs are searched before outer ones.
    for (auto it = inlines.rbegin(); it != inlines.rend(); ++it)
      if (it->first == name) return it->second;
  }
  // With hidden registered partials, only inline partials can be found.
  if (options_.partials == RegisteredPartials::hidden) return nullptr;
  if (const Template* found = engine_.find_template(name)) {
    // Errors inside the partial report the partial's own template name.
    template_name = &found->name();
    return &found->root();
  }
  return nullptr;
}

// The partial's context: its parameter (else the current context) with the hash added.
Value Renderer::partial_context(const Call& call, const Scope& scope) {
  Value context =
      call.params.empty() ? Value{scope.depth->context, {}} : eval(call.params.front(), scope);
  if (call.hash.empty()) return context;
  Json extended = context.get().is_object() ? context.get() : Json::object();
  for (const auto& [key, expr] : call.hash)
    extended[key] = eval(expr, scope).get();
  return Value{nullptr, std::move(extended)};
}

void Renderer::partial(const Call& call, const std::string& indent, const Block* block,
                       const Scope& scope) {
  DepthGuard guard(depth_, *this, call.location);
  // Recorded so that indentation applies only to this partial's output.
  std::size_t start = out_->size();
  std::string name = partial_name(call.head, scope);
  if (name == "@partial-block") {
    partial_block(call, scope);
  } else {
    named_partial(name, call, block, scope);
  }
  if (!indent.empty()) {
    indent_lines(*out_, start, indent);
    check_output_limit();
  }
}

void Renderer::named_partial(const std::string& name, const Call& call, const Block* block,
                             const Scope& scope) {
  const std::string* target_name = template_name_;
  const Program* target = find_partial(name, scope, target_name);
  Value context = partial_context(call, scope);
  const PartialBlockRef* outer = current_partial_block(scope);
  if (!target) {
    // A missing partial called with a block renders the block instead, with the outer partial
    // block still visible as @partial-block.
    if (!block) fail(call.location, "The partial \"" + name + "\" could not be found");
    DataFrame data{.parent = scope.data, .sets_partial_block = true, .partial_block = outer};
    enter(block->program.get(), scope, &context.get(), {}, &data);
    return;
  }
  Depth pushed{&context.get(), scope.depth};
  const Depth* depth = &context.get() == scope.depth->context ? scope.depth : &pushed;
  // Captures the caller's scope, so @partial-block later renders with the caller's context,
  // parameters and inline partials.
  PartialBlockRef ref{block ? block->program.get() : nullptr, scope, outer, template_name_};
  DataFrame data{.parent = scope.data, .sets_partial_block = true, .partial_block = &ref};
  InlineScope inlines{scope.inlines, block ? block->program.get() : nullptr};
  // Block parameters are not carried into the partial. Without a block, the caller's data frames
  // stay in place, so @partial-block still refers to the enclosing partial's block.
  Scope inner{depth, nullptr, block ? &data : scope.data,
              block && !block->program->inlines.empty() ? &inlines : scope.inlines};
  const std::string* saved_name = template_name_;
  template_name_ = target_name;
  program(*target, inner);
  template_name_ = saved_name;
}

void Renderer::partial_block(const Call& call, const Scope& scope) {
  const PartialBlockRef* ref = current_partial_block(scope);
  // A null program means the partial was called without a block.
  if (!ref || !ref->program)
    fail(call.location, "The partial \"@partial-block\" could not be found");
  Value context = partial_context(call, scope);
  // The call site's data frames become the parent, so its data variables stay visible inside the
  // block.
  render_partial_block(*ref, context.get(), scope.data);
}

Value Renderer::partial_block_value(const Scope& scope) {
  const PartialBlockRef* ref = current_partial_block(scope);
  if (!ref || !ref->program) return {};
  // Read as a value, the block is rendered on its own: with no context and none of
  // the data variables of the place that reads it.
  static const Json kNoContext;
  std::string text;
  Redirect redirect(out_, text);
  render_partial_block(*ref, kNoContext, nullptr);
  return Value{nullptr, Json(std::move(text))};
}

void Renderer::render_partial_block(const PartialBlockRef& ref, const Json& context,
                                    const DataFrame* data_parent) {
  // Inside the block, @partial-block refers to the one in effect where the partial was called, not
  // to the block itself.
  DataFrame data{.parent = data_parent, .sets_partial_block = true, .partial_block = ref.outer};
  Scope base = ref.scope;
  base.data = &data;
  const std::string* saved_name = template_name_;
  // Errors inside the block report the template that wrote the block.
  template_name_ = ref.template_name;
  enter(ref.program, base, &context, {}, &data);
  template_name_ = saved_name;
}

}  // namespace hbs::detail
