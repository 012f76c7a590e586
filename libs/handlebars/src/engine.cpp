/*
 * Compiles templates at registration and keeps them and the helpers in maps keyed by name, where a
 * later registration under the same name replaces the earlier one. Every render path ends in
 * render_to, which builds a detail::Renderer over the caller's output string and walks the
 * template's root program.
 */
#include "handlebars/engine.hpp"

#include "builtins.hpp"
#include "renderer.hpp"

namespace hbs {

Engine::Engine() {
  // Built-ins go in first, so register_helper can later override any of them by name.
  for (auto& [name, helper] : detail::builtin_helpers())
    helpers_.insert_or_assign(name, std::move(helper));
}

void Engine::register_template(const std::string& name, std::string_view text) {
  // Compiling here means a ParseError surfaces at registration rather than at render time.
  templates_.insert_or_assign(name, Template::compile(text, name));
}

void Engine::register_helper(const std::string& name, Helper helper) {
  helpers_.insert_or_assign(name, std::move(helper));
}

void Engine::set_log_sink(LogSink sink) {
  log_sink_ = std::move(sink);
}

bool Engine::has_template(std::string_view name) const {
  return find_template(name) != nullptr;
}

const Helper* Engine::find_helper(std::string_view name) const {
  auto it = helpers_.find(name);
  return it == helpers_.end() ? nullptr : &it->second;
}

const Template* Engine::find_template(std::string_view name) const {
  auto it = templates_.find(name);
  return it == templates_.end() ? nullptr : &it->second;
}

std::string Engine::render(std::string_view name, const Json& context,
                           const RenderOptions& options) const {
  const Template* found = find_template(name);
  if (!found) throw RenderError(SourcePosition{std::string(name), 0, 0}, "template not found");
  return render(*found, context, options);
}

std::string Engine::render_inline(std::string_view text, const Json& context) const {
  // The text is compiled afresh on every call; nothing is cached.
  return render(Template::compile(text), context);
}

std::string Engine::render(const Template& compiled, const Json& context,
                           const RenderOptions& options) const {
  std::string out;
  render_to(out, compiled, context, options);
  return out;
}

void Engine::render_to(std::string& out, const Template& compiled, const Json& context,
                       const RenderOptions& options) const {
  detail::Renderer(*this, context, out, compiled.name(), options).render(compiled.root());
}

}  // namespace hbs
