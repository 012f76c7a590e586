#include "templates/renderer.hpp"

#include "utils/error.hpp"
#include "utils/json.hpp"

#include <handlebars/error.hpp>

namespace fennowick::templates::renderer {
namespace {

std::string render_in(const hbs::Engine& engine, const TemplateSource& source,
                      const Json& context) {
  try {
    if (const auto* name = std::get_if<TemplateSource::Name>(&source.value)) {
      return engine.render(name->name, context);
    }
    return engine.render_inline(std::get<TemplateSource::Inline>(source.value).text, context);
  } catch (const hbs::Error& error) {
    throw Error(error.what());
  }
}

}  // namespace

std::string render(const variables::Templater& templater, const TemplateSource& source,
                   const std::optional<Json>& extra) {
  // Only a merge needs a context of its own; otherwise the shared one is read directly.
  if (!extra) return render_in(templater.engine(), source, templater.context());
  if (!extra->is_object()) return render_in(templater.engine(), source, *extra);
  return render_in(templater.engine(), source,
                   utils::json::deep_merge(templater.context(), *extra));
}

std::filesystem::path render_target_path(const variables::Templater& templater,
                                         std::string_view target,
                                         const std::optional<Json>& extra) {
  return with_context("unable to render target path", [&] {
    return std::filesystem::path(render(templater, TemplateSource::Inline{target}, extra));
  });
}

}  // namespace fennowick::templates::renderer
