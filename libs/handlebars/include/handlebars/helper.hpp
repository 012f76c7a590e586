#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// The JSON type is only named here; <handlebars/handlebars.hpp> brings its whole library.
#include <nlohmann/json_fwd.hpp>

namespace hbs {

/// The JSON value type of contexts, parameters and results.
using Json = nlohmann::ordered_json;

namespace detail {
struct Invocation;
struct HelperAccess;
}  // namespace detail

/// One named argument of a helper call, `key=value`.
struct HashArg {
  std::string_view key;
  const Json* value;
};

/// What a helper sees of one call: its evaluated arguments, its blocks and the output.
/// Only valid during the call.
class HelperCall {
 public:
  /// Returns the name the helper was called by.
  std::string_view name() const;
  /// Returns how many positional parameters the call wrote.
  std::size_t param_count() const;
  /// Returns whether positional parameter `index` was written at all.
  bool has_param(std::size_t index) const;
  /// Returns parameter `index`; null when it was not written or is a path with no value.
  const Json& param(std::size_t index) const;
  /// Returns parameter `index`; throws RenderError naming the helper and index when it was
  /// not written.
  const Json& require_param(std::size_t index) const;
  /// Returns the hash argument `key`, or nullptr when the call has none by that name.
  const Json* hash(std::string_view key) const;
  /// Returns all hash arguments in the order written.
  std::span<const HashArg> hash_args() const;
  /// Returns the context the helper was called in.
  const Json& context() const;
  /// Returns whether the helper was called as a block (`{{#name}}`, `{{^name}}`).
  bool is_block() const;
  /// Renders the main block in the current context; writes nothing when there is none.
  void render_block();
  /// Renders the main block with `context` as its context (`../` reaches the caller's).
  void render_block(const Json& context);
  /// Renders the inverse (`{{else}}`) block in the current context; nothing when absent.
  void render_inverse();
  /// Appends `text` to the output unescaped.
  void write(std::string_view text);
  /// Makes `value` the call's result: a double-brace tag writes it HTML-escaped, a
  /// subexpression passes it on as a value.
  void set_result(Json value);

 private:
  friend struct detail::HelperAccess;
  explicit HelperCall(detail::Invocation& invocation) : invocation_(invocation) {}
  detail::Invocation& invocation_;
};

/// A helper: reads the call, writes to its output or sets a result. An exception it throws
/// (other than hbs::Error) becomes a RenderError that carries the exception's text.
using Helper = std::function<void(HelperCall& call)>;

/// Returns the text form a value renders as: strings as they are, null as nothing, booleans
/// as true/false, numbers as JSON writes them, arrays as "[a, b]", objects as "[object]".
std::string text_form(const Json& value);

/// Receives the `{{log}}` helper's messages: the level ("info" unless `level=` says
/// otherwise) and the parameters' text forms joined by spaces.
using LogSink = std::function<void(std::string_view level, std::string_view message)>;

}  // namespace hbs
