/*
 * Shared code for Markdown items. split cuts a text into YAML front matter and body, and write is
 * its inverse. item_context builds the template context, and usable_name decides whether an item's
 * name can become a path component, warning when it cannot.
 */
#include "core/features/markdown_item.hpp"

#include <fmt/format.h>
#include <yamlio/front_matter.hpp>
#include <yamlio/write.hpp>

#include "core/features/traits.hpp"
#include "platform/platform.hpp"
#include "utils/logs.hpp"
#include "utils/path.hpp"

namespace fennowick::core::features::markdown_item {

Parts split(std::string_view text, const Messages& messages) {
  yamlio::FrontMatter split =
      with_context(messages.parse, [&] { return yamlio::split_front_matter(text); });
  // A text without front matter gives no data; this error is thrown outside with_context, so it
  // carries no cause.
  if (!split.data) throw Error(std::string(messages.no_metadata));
  return Parts{std::move(*split.data), std::move(split.body)};
}

std::string write(const Json& metadata, std::string_view content, const Messages& messages) {
  const std::string yaml =
      with_context(messages.serialize, [&] { return yamlio::write(metadata); });
  std::string text;
  // Nine is the length of the two fixed delimiters, "---\n" (4) and "---\n\n" (5).
  text.reserve(yaml.size() + content.size() + 9);
  text += "---\n";
  text += yaml;
  text += "---\n\n";
  text += content;
  return text;
}

Json item_context(FeatureKind kind, Json metadata, std::string_view content) {
  // The content is added to the metadata object itself, so a metadata key named `content` is
  // replaced.
  metadata["content"] = content;
  return traits::feature_context(kind, std::move(metadata));
}

bool usable_name(std::string_view log_target, const std::filesystem::path& file,
                 std::string_view what, std::string_view name) {
  const auto problem = utils::path::component_problem(name);
  if (problem) {
    utils::logs::warning(log_target,
                         fmt::format("Skipping {}: the {} name '{}' cannot be used in a path ({})",
                                     file.string(), what, name, *problem));
    return false;
  }
  const auto on_windows = utils::path::windows_name_problem(name);
  // A name that fails only on Windows is refused where the platform refuses such names; elsewhere
  // it is kept, and only a warning is given.
  if (!on_windows) return true;
  if (platform::refuses_windows_names()) {
    utils::logs::warning(log_target,
                         fmt::format("Skipping {}: the {} name '{}' cannot be used in a path ({})",
                                     file.string(), what, name, *on_windows));
    return false;
  }
  // The sources are shared: a checkout on Windows would fail on this name.
  utils::logs::warning(log_target,
                       fmt::format("{}: the {} name '{}' cannot be used in a path on Windows ({})",
                                   file.string(), what, name, *on_windows));
  return true;
}

}  // namespace fennowick::core::features::markdown_item
