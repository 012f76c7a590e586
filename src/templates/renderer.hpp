// Rendering against the templater's base context, optionally deep-merged
// with a caller's extra value. The templater is only read, so any number of
// threads may render at once, each with its own context.
#pragma once

#include "templates/variables.hpp"
#include "utils/json_fwd.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace fennowick::templates::renderer {

/// What to render: a template registered by name, or a template text compiled for this one
/// rendering. Both borrow their text for the duration of the call.
struct TemplateSource {
  struct Name {
    std::string_view name;
  };
  struct Inline {
    std::string_view text;
  };

  TemplateSource(Name name) : value(name) {}
  TemplateSource(Inline text) : value(text) {}

  std::variant<Name, Inline> value;
};

/// The rendered text of `source` against the base context, with `extra` deep-merged over it
/// when given (a non-object `extra` replaces the whole context). Throws an error carrying
/// only the engine's message for an unknown name, a syntax error or a failing helper.
std::string render(const variables::Templater& templater, const TemplateSource& source,
                   const std::optional<Json>& extra = std::nullopt);

/// The inline `target` template rendered as `render` does, character for character as a
/// path; throws "unable to render target path" over the rendering error.
std::filesystem::path render_target_path(const variables::Templater& templater,
                                         std::string_view target,
                                         const std::optional<Json>& extra = std::nullopt);

}  // namespace fennowick::templates::renderer
