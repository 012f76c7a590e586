#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include <handlebars/error.hpp>
#include <handlebars/helper.hpp>
#include <handlebars/template.hpp>

namespace hbs {

/// Whether a double-brace tag HTML-escapes what it writes.
enum class Escape { html, none };

/// Whether the templates registered with the engine can be called as partials; inline
/// partials (`{{#*inline}}`) always can.
enum class RegisteredPartials { visible, hidden };

/// How one rendering runs. The defaults are handlebars.js's: HTML escaping, no limit.
struct RenderOptions {
  Escape escape = Escape::html;
  RegisteredPartials partials = RegisteredPartials::visible;
  /// The most bytes the output may hold (0: no limit); a rendering that would write more stops
  /// with a RenderError "template output exceeds N MiB" (or "N bytes"), so that a small template
  /// cannot fill the memory.
  std::size_t output_limit = 0;
};

/// Transparent string hash so maps can be searched with a std::string_view.
struct NameHash {
  using is_transparent = void;
  /// Returns the hash of `name`.
  std::size_t operator()(std::string_view name) const {
    return std::hash<std::string_view>{}(name);
  }
};

/// The registry of templates (which double as partials) and helpers. Set it up first
/// (the non-const members), then render from any number of threads through the const
/// members: rendering never changes the engine and takes no lock.
class Engine {
 public:
  /// Creates an engine holding the built-in helpers (if, unless, each, with, lookup, log,
  /// raw, eq, ne, gt, gte, lt, lte, and, or, not, len).
  Engine();

  /// Compiles `text` and registers it under `name`, replacing an earlier one; throws
  /// ParseError (naming `name`) on invalid syntax.
  void register_template(const std::string& name, std::string_view text);
  /// Registers a helper under `name`, replacing an earlier helper (also a built-in).
  void register_helper(const std::string& name, Helper helper);
  /// Sets where `{{log}}` writes; without a sink its messages are dropped.
  void set_log_sink(LogSink sink);

  /// Returns whether a template is registered under `name`.
  bool has_template(std::string_view name) const;
  /// Renders the template registered under `name`; throws RenderError when none is, or
  /// when rendering fails.
  std::string render(std::string_view name, const Json& context,
                     const RenderOptions& options = {}) const;
  /// Compiles `text` as an inline template and renders it; throws ParseError or RenderError.
  std::string render_inline(std::string_view text, const Json& context) const;
  /// Renders a compiled template; throws RenderError.
  std::string render(const Template& compiled, const Json& context,
                     const RenderOptions& options = {}) const;
  /// Appends the rendering of a compiled template to `out`; throws RenderError (what was
  /// appended before the failure stays). The output limit counts what `out` held before.
  void render_to(std::string& out, const Template& compiled, const Json& context,
                 const RenderOptions& options = {}) const;

  /// Returns the helper registered under `name`, or nullptr.
  const Helper* find_helper(std::string_view name) const;
  /// Returns the template registered under `name`, or nullptr.
  const Template* find_template(std::string_view name) const;
  /// Returns the log sink (empty when none is set).
  const LogSink& log_sink() const { return log_sink_; }

 private:
  std::unordered_map<std::string, Template, NameHash, std::equal_to<>> templates_;
  std::unordered_map<std::string, Helper, NameHash, std::equal_to<>> helpers_;
  LogSink log_sink_;
};

}  // namespace hbs
