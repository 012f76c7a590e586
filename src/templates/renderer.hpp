// Rendering against the templater's base context, optionally deep-merged
// with a caller's extra value. The templater is only read, so any number of
// threads may render at once, each with its own context.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/deploy_report.hpp"
#include "engine/sources.hpp"
#include "engine/staged_writes.hpp"
#include "templates/remote.hpp"
#include "templates/template_store.hpp"
#include "templates/templater_fwd.hpp"
#include "utils/gate.hpp"
#include "utils/json_fwd.hpp"

namespace fennowick::templates::renderer {

/// The most bytes one rendering may write, far above any real file: a short template of nested
/// loops would otherwise fill the memory. Passing it fails the rendering with "template output
/// exceeds 64 MiB", and nothing of it is written.
inline constexpr std::size_t OUTPUT_BUDGET = 64 * 1024 * 1024;

/// What to render: a template registered by name, or a template text that is not registered
/// (compiled on its first rendering and kept in the templater's store). Both borrow their text
/// for the duration of the call.
struct TemplateSource {
  struct Name {
    std::string_view name;
  };
  struct Inline {
    std::string_view text;
  };
  /// A template compiled earlier, rendered without compiling again.
  struct Compiled {
    const hbs::Template& compiled;
  };

  TemplateSource(Name name) : value(name) {}
  TemplateSource(Inline text) : value(text) {}
  TemplateSource(Compiled compiled) : value(compiled) {}

  std::variant<Name, Inline, Compiled> value;
};

/// The rendered text of `source` against the base context, with `extra` deep-merged over it
/// when given (a non-object `extra` replaces the whole context). A registered template (a
/// configuration file, TOML) is written without HTML escaping; an inline or compiled one (an
/// item's text, a provider template) HTML-escapes its double-brace output and cannot call the
/// configuration files as partials. Throws an error carrying only the engine's message for an
/// unknown name, a syntax error, a failing helper or output past `OUTPUT_BUDGET`.
std::string render(const variables::Templater& templater, const TemplateSource& source,
                   std::optional<Json> extra = std::nullopt);

/// `render` of the template registered under the name it is given, through `templater`, which
/// must outlive the function; fails as `render`.
std::function<std::string(std::string_view name)> named_renderer(
    const variables::Templater& templater);

/// The whole context `render` renders against for `extra`, made once for renderings that
/// share it: the base context with an object `extra` deep-merged over it, any other `extra`
/// alone, or the base context. Never fails.
Json full_context(const variables::Templater& templater, std::optional<Json> extra);

/// `render` against `context` as it stands, a context `full_context` made; fails as `render`.
std::string render_in_context(const variables::Templater& templater, const TemplateSource& source,
                              const Json& context);

/// The inline `target` template rendered against `context` as it stands (a context
/// `full_context` made, shared by the renderings of one item), character for character as a
/// path: without HTML escaping and without the configuration files as partials. Throws
/// "unable to render target path" over the rendering error.
std::filesystem::path render_target_path(const variables::Templater& templater,
                                         std::string_view target, const Json& context);

/// Whether the edited-file rule is bypassed (`--force`).
enum class Force { no, yes };

/// Whether files are left alone and the outcome only planned (`--dry-run`).
enum class DryRun { no, yes };

/// What `render_to_target` renders and where: one provider's rendering of one item.
struct TargetRequest {
  std::string_view provider;
  /// The provider's `template` setting: an "https://" or "http://" address, or a file path.
  const std::optional<std::string>& template_setting;
  const std::filesystem::path& target;
  const Json& var_context;
  const Json& item_context;
  /// The deploy cache's record of this item; absent with `--no-cache`.
  const std::optional<engine::deploy_report::CacheEntry>& cached;
  Force force;
  DryRun dry_run;
  /// The run's sources: nothing is written, merged or removed there.
  const engine::sources::Sources& sources;
  /// The gate the target's reads and changes go through, and where the target's path came
  /// from.
  const utils::gate::Gate& gate;
  utils::gate::Origin origin;
  /// The source link mode points the target to (skills and the ignore file): a link at the
  /// target that leads there was left by a link-mode deploy, and gives way to the file.
  const std::optional<std::filesystem::path>& link_source;
  template_store::TemplateStore& templates;
  const remote::FetchPolicy& policy;
  /// Takes the write of the target, for the caller to commit. A merge reads the file as the
  /// writes waiting there left it, and holds the file from that read to its own write.
  engine::staged_writes::StagedWrites& staged;
  /// Whether a staged target where no file is may take its place before the commit: only when
  /// no record of the deploy cache, in memory or on disk, vouches for it, since a file cut
  /// short by a crash would then look edited.
  engine::staged_writes::NewFileLands new_file_lands =
      engine::staged_writes::NewFileLands::at_commit;
};

/// The provider template rendered for the item: what `render_to_target` merges into or writes
/// to the target, which is not looked at here. Throws as `render_to_target` does before it
/// reads the target.
std::string render_provider_template(const variables::Templater& templater,
                                     const TargetRequest& request);

/// Renders the provider template for the item and brings the target file up to date: merged
/// into an existing JSON, JSONC, TOML or YAML file, left alone when unchanged or edited by
/// the user, only planned in a dry run, otherwise written. Throws "Template config not found
/// for provider {p} (template mode requires a template)", the fetch error, "Template file not
/// found for {p} provider at {path}", "failed to read file in {path}", the checksum mismatch
/// of a template the registry vouches for (see `TemplateStore::check`), "unable to render
/// template content for provider '{p}'", "failed to read existing file at {path}", the
/// hashing error or "failed to write file in {path}" (also "Permission denied" for a file
/// whose owner may not write it), each over its cause; or, before anything is changed, the
/// gate's refusal (`utils::gate::Refused`, perhaps under those contexts) for a target it may not
/// change.
engine::deploy_report::FileOutcome render_to_target(const variables::Templater& templater,
                                                    const TargetRequest& request);

/// The log target of the target-file warnings.
inline constexpr const char* LOG_TARGET = "fennowick::templates::renderer";

}  // namespace fennowick::templates::renderer
