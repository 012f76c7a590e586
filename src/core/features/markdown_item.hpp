// Markdown files with YAML front matter, the form skills and commands are
// kept in: the split into metadata and body, and the writer.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/features/feature_kind.hpp"
#include "utils/error.hpp"
#include "utils/json_fwd.hpp"

namespace fennowick::core::features::markdown_item {

/// The messages of one item kind.
struct Messages {
  /// The front matter is not valid YAML or does not fit the metadata.
  std::string_view parse;
  /// The text has no front matter, or an empty one.
  std::string_view no_metadata;
  /// The YAML writer failed.
  std::string_view serialize;
};

/// A Markdown text split at its front matter.
struct Parts {
  Json metadata;
  std::string body;
};

/// The front matter and the body of `text`; throws `messages.parse` over
/// the YAML reader's error, and `messages.no_metadata` without a cause when
/// there is no front matter or it is blank.
Parts split(std::string_view text, const Messages& messages);

/// The item of `text`: its front matter read by `read`, its body as
/// content. Throws as `split` does, and `messages.parse` over what `read`
/// throws.
template <class Item, class Read>
Item parse_item(std::string_view text, const Messages& messages, Read&& read) {
  Parts parts = split(text, messages);
  auto metadata = with_context(messages.parse, [&] { return read(parts.metadata); });
  return Item{std::move(metadata), std::move(parts.body)};
}

/// `{context_key(kind): metadata + {"content": content}}`, the template
/// context of a Markdown item; never fails.
Json item_context(FeatureKind kind, Json metadata, std::string_view content);

/// "---\n", `metadata` as block YAML, "---\n\n", then `content` unchanged;
/// throws `messages.serialize` over the YAML writer's error.
std::string write(const Json& metadata, std::string_view content, const Messages& messages);

/// Whether `name`, the name of a `what` ("command", "skill", "skill directory") read from
/// `file`, can stand as one path component of a target. When it cannot, warns under
/// `log_target` "Skipping {file}: the {what} name '{name}' cannot be used in a path ({reason})",
/// so that the item is left out and every other item goes on. A name only Windows cannot hold
/// is skipped so on Windows; elsewhere it is kept with the warning "{file}: the {what} name
/// '{name}' cannot be used in a path on Windows ({reason})".
bool usable_name(std::string_view log_target, const std::filesystem::path& file,
                 std::string_view what, std::string_view name);

}  // namespace fennowick::core::features::markdown_item
