/*
 * Builds the effective configuration. It renders the global file through the caller's renderer,
 * then renders, parses and checks the local file if one exists. Only after that does it parse and
 * check the global text, so every local fault surfaces before a global parse fault. Finally it
 * merges local over global. The merge helpers take their documents by value and move out of them,
 * so each document is consumed exactly once.
 */
#include "core/config/loading.hpp"

#include <fmt/format.h>

#include "build_config.hpp"
#include "core/config/settings_merge.hpp"
#include "core/config/toml_reader.hpp"
#include "core/features/feature_kind.hpp"
#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/path.hpp"

namespace fennowick::core::config {
namespace {

// Whole-value choice with no merging: a present local value wins even when it is an empty
// container; the global value is used only when local is absent.
template <class T>
std::optional<T> local_or_global(std::optional<T> global, std::optional<T> local) {
  return local ? std::move(local) : std::move(global);
}

// With both present, global is the base. A provider found only in local is moved in whole. For a
// provider in both, each feature kind's settings are merged with local winning field by field.
// Example: global {a, b} and local {b, c} give a, b merged, and c.
std::optional<Providers> merge_providers(std::optional<Providers> global,
                                         std::optional<Providers> local) {
  if (!global || !local) return local_or_global(std::move(global), std::move(local));
  for (auto& [name, features] : *local) {
    // try_emplace leaves `features` untouched when the name already exists, which is why the loop
    // below can still read it after this call.
    const auto [found, inserted] = global->try_emplace(name, std::move(features));
    if (inserted) continue;
    // Every feature kind is visited, so a kind set on only one side still reaches the merged
    // provider.
    for (const core::features::FeatureKind kind : core::features::ALL_FEATURE_KINDS) {
      auto& merged = settings_of(found->second, kind);
      merged = merge_optional_feature_settings(merged, settings_of(features, kind));
    }
  }
  return global;
}

std::optional<FeatureMaps> merge_feature_maps(std::optional<FeatureMaps> global,
                                              std::optional<FeatureMaps> local) {
  if (!global || !local) return local_or_global(std::move(global), std::move(local));
  for (auto& [name, entry] : *local) {
    const auto [found, inserted] = global->try_emplace(name, std::move(entry));
    if (inserted) continue;
    FeatureModeConfig& merged = found->second;
    // The local mode replaces the global one only when set; the per-item override tables are
    // united with local winning per item.
    if (entry.mode) merged.mode = entry.mode;
    merged.mode_override = merge_tables(merged.mode_override, entry.mode_override);
  }
  return global;
}

std::string render_config(const RenderConfigFile& render, std::string_view name,
                          std::string_view context) {
  // Any error thrown by the renderer is rethrown under `context`.
  return with_context(context, [&] { return render(name); });
}

}  // namespace

std::string default_schema() {
  return std::string(build_config::REGISTRY_BASE_URL) + "schemas/config.schema.json";
}

LocalConfig default_local_config() {
  return LocalConfig{.schema = default_schema()};
}

void check_feature_names(const StringSet& features) {
  for (const std::string& name : features) {
    if (!features::feature_kind_from_text(name)) {
      throw Error(fmt::format("Invalid feature: {}. Valid features are: {}", name,
                              features::feature_names_joined()));
    }
  }
}

AppConfig merge_app_config(GlobalConfig global, LocalConfig local) {
  AppConfig app;
  // Schema precedence: local, then global, then the default.
  app.schema = local.schema    ? std::move(*local.schema)
               : global.schema ? std::move(*global.schema)
                               : default_schema();
  // The local set replaces the global one entirely when present, even if empty; the global side is
  // always a set, since parsing defaults it to empty.
  app.features = local.features ? std::move(*local.features) : std::move(global.features);
  // With neither side set, targets become the empty set.
  app.targets =
      local_or_global(std::move(global.targets), std::move(local.targets)).value_or(StringSet{});
  app.providers = merge_providers(std::move(global.providers), std::move(local.providers));
  app.variables = merge_tables(global.variables, local.variables);
  app.feature_maps =
      merge_feature_maps(std::move(global.feature_maps), std::move(local.feature_maps));
  return app;
}

AppConfig load_app_config(const RenderConfigFile& render, const utils::path::Workspace& workspace) {
  const std::string global_text =
      render_config(render, utils::path::CONFIG_FILE_NAME, "unable to render global config");
  const auto local_path = workspace.application_dir / utils::path::LOCAL_CONFIG_FILE_NAME;
  // This default carries a schema, so with no local file the merged schema is the default one,
  // ahead of any schema in the global file. A local file that exists replaces this value
  // wholesale.
  LocalConfig local = default_local_config();
  // Whatever keeps the metadata from being read counts as no file.
  if (utils::fs::exists(local_path)) {
    local = parse_local_config(
        render_config(render, utils::path::LOCAL_CONFIG_FILE_NAME, "unable to render local config"),
        local_path);
    if (local.features) {
      // Feature names are checked only after the local file has parsed, and only when it lists
      // features.
      with_context("invalid local config", [&] { check_feature_names(*local.features); });
    }
  }
  GlobalConfig global =
      parse_global_config(global_text, workspace.application_dir / utils::path::CONFIG_FILE_NAME);
  // The global features set is always present after parsing, so it is always checked, possibly as
  // an empty set.
  with_context("invalid global config", [&] { check_feature_names(global.features); });
  return merge_app_config(std::move(global), std::move(local));
}

}  // namespace fennowick::core::config
