/*
 * Runs one deploy from start to finish. It checks the `--env` files, finds the workspace, locks it
 * unless the run is a dry run, and loads the config through the templater. It then resolves the
 * provider templates, from the registry when it can be reached or from the local cache, and hands
 * one `DeployContext` to `deploy_features`. A dry run stops after printing the plan. Otherwise the
 * cache is staged with the written files, then flushed and committed, and the `.gitignore` update
 * and the summary follow. The anonymous-namespace helpers each carry out one of these steps.
 */
#include "cli/deploy/deploy.hpp"

#include <set>

#include <fmt/format.h>
#include <prompt/select.hpp>
#include <prompt/spinner.hpp>

#include "cli/deploy/features.hpp"
#include "cli/ui/deploy.hpp"
#include "cli/workspace_arg.hpp"
#include "cli/workspace_lock.hpp"
#include "core/config/cache.hpp"
#include "core/config/cache_journal.hpp"
#include "core/config/loading.hpp"
#include "core/config/queries.hpp"
#include "engine/staged_writes.hpp"
#include "platform/platform.hpp"
#include "templates/cache.hpp"
#include "templates/provider_defaults.hpp"
#include "templates/registry.hpp"
#include "templates/renderer.hpp"
#include "templates/variables.hpp"
#include "utils/fs.hpp"
#include "utils/gate.hpp"
#include "utils/gitignore.hpp"
#include "utils/logs.hpp"
#include "utils/path.hpp"
#include "utils/term.hpp"
#include "utils/text.hpp"

namespace fennowick::cli::deploy {
namespace {

namespace fs = std::filesystem;
namespace remote = templates::remote;
namespace template_store = templates::template_store;
using core::config::AppConfig;

constexpr const char* UI_TARGET = "fennowick::cli::ui::deploy";

// Every file is checked before any is handed to the variables, so one missing file throws before
// the others are registered.
void check_env_files(const std::vector<fs::path>& files) {
  for (const fs::path& file : files) {
    if (!utils::fs::exists(file))
      throw Error(fmt::format("load env file '{}': file not found", file.string()));
  }
  templates::variables::set_env_files(files);
}

// `message` is a runtime format string with two slots: the directory, then the OS error text.
fs::path create_dir(const fs::path& dir, const char* message) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw Error(fmt::format(fmt::runtime(message), dir.string(), ec.message()));
  return dir;
}

// Runs on every deploy, offline ones too, so a missing or unwritable config directory fails the
// run here.
fs::path template_cache_dir() {
  return with_context("unable to initialise template cache", [] {
    const std::optional<fs::path> base = platform::user_config_dir();
    if (!base) throw Error("failed to locate user config directory");
    const fs::path dir = templates::cache::templates_dir(*base);
    // The directory two levels above the cache gets its own call, so a failure there is reported
    // with the config-directory message rather than the cache one.
    create_dir(dir.parent_path().parent_path(), "failed to create config directory {}: {}");
    return create_dir(dir, "failed to create template cache directory {}: {}");
  });
}

// Only the `what()` text of the exception it is given.
std::string outermost(const std::exception& error) {
  return error.what();
}

// An unreachable registry is not fatal: cached provider files may still serve.
std::optional<remote::Registry> fetch_registry(const remote::FetchPolicy& policy,
                                               bool interactive) {
  // `base_url` is concatenated as it stands, so it must end with a slash for this path to be well
  // formed.
  const std::string url = policy.base_url + "v1/templates/registry.json";
  prompt::Spinner spinner;
  // The spinner is only started for an interactive run, and each stop and error call below is
  // guarded the same way.
  if (interactive) spinner.start("Fetching provider registry…");
  try {
    remote::Registry registry = remote::fetch_registry(url, policy);
    if (interactive) spinner.stop("");
    return registry;
  } catch (const std::exception& error) {
    if (interactive) {
      spinner.error(
          fmt::format("Could not reach registry: {}", utils::text::visible(outermost(error))));
    }
    utils::logs::warning(UI_TARGET, fmt::format("Failed to fetch provider registry: {} — "
                                                "falling back to local cache",
                                                outermost(error)));
    // Any exception, not only a network one, ends in this fallback; callers then pass a null
    // registry on.
    return std::nullopt;
  }
}

// Resolves the providers' settings; an interactive run shows what it waits for.
template_store::Vouches resolve_providers(AppConfig& config, const remote::Registry* registry,
                                          const DeployOptions& options, const fs::path& cache_dir,
                                          const remote::FetchPolicy& policy,
                                          const remote::TargetScope& scope, bool interactive) {
  prompt::Spinner spinner;
  // For example, 3 of 7 files done reads "Fetching provider files (3/7)".
  const auto text = [](std::size_t done, std::size_t total) {
    return fmt::format("Fetching provider files ({}/{})", done, total);
  };
  // Both callbacks capture the spinner by reference, so `progress` must not outlive this call.
  const remote::Progress progress{
      .start = [&](std::size_t total) { spinner.start(text(0, total)); },
      .advance = [&](std::size_t done, std::size_t total) { spinner.set_text(text(done, total)); }};
  template_store::Vouches vouches =
      with_context("unable to resolve provider template defaults", [&] {
        return remote::resolve_provider_defaults(
            config, {.registry = registry,
                     .offline = options.offline ? remote::Offline::yes : remote::Offline::no,
                     .refresh = options.no_cache ? remote::Refresh::yes : remote::Refresh::no,
                     .cache_dir = cache_dir,
                     .policy = policy,
                     .scope = scope,
                     .progress = interactive ? &progress : nullptr});
      });
  spinner.stop("");
  return vouches;
}

// Returns at the first kind that has any provider target, so the warning is logged only when every
// kind has none.
void warn_without_providers(const AppConfig& config) {
  for (const auto kind : core::features::ALL_FEATURE_KINDS) {
    if (!core::config::provider_targets(config, kind).empty()) return;
  }
  utils::logs::warning(
      LOG_TARGET, "No providers configured — nothing to deploy. Add providers to config.toml.");
}

bool ask_gitignore(std::size_t count) {
  try {
    // "No" is listed first among the choices.
    return prompt::select(fmt::format("Add {} deployed path(s) to .gitignore?", count),
                          {{"no", "No", ""}, {"yes", "Yes", ""}}) == "yes";
  } catch (const std::exception&) {
    return false;
  }
}

// Counts the entries the prompt would announce. Paths with no relative form under `root` are
// dropped, and a repeated relative path counts once. For example, two deployed paths that both
// give `a/x` yield one text before collapsing.
std::size_t entry_count(const std::vector<fs::path>& deployed, const fs::path& root) {
  std::vector<std::string> texts;
  std::set<std::string> seen;
  for (const fs::path& path : deployed) {
    std::optional<std::string> text = utils::path::relative_path(path, root);
    if (text && seen.insert(*text).second) texts.push_back(std::move(*text));
  }
  return utils::gitignore::collapse_entries(texts, root).size();
}

void update_gitignore(const DeployOptions& options, const DeployReport& report, SharedCache& cache,
                      const utils::gate::Gate& gate, bool interactive) {
  // `--no-gitignore` wins even when `--gitignore` is also set.
  if (options.no_gitignore) return;
  const fs::path& root = gate.root();
  // Without --gitignore only an interactive run that wrote something may ask.
  const bool may_ask = report.written > 0 && interactive;
  if (!options.gitignore && !may_ask) return;
  std::vector<fs::path> deployed;
  {
    // The cache is shared with the jobs, so it is read under its mutex.
    std::lock_guard lock(cache.mutex);
    deployed = core::config::cache::target_paths(cache.cache);
  }
  // Linked targets come from the report, so they are added to the cache's paths here.
  deployed.insert(deployed.end(), report.linked.begin(), report.linked.end());
  if (deployed.empty()) return;
  // The count is only shown in the prompt; collapsing thousands of paths is not free.
  const bool update = options.gitignore || ask_gitignore(entry_count(deployed, root));
  if (!update) return;
  try {
    // A failure to write `.gitignore` is only a warning, since the deployed files are already
    // committed by now.
    utils::gitignore::write_region(gate, deployed);
  } catch (const std::exception& error) {
    utils::logs::warning(UI_TARGET,
                         fmt::format("Failed to update .gitignore: {}", outermost(error)));
  }
}

// What the run's gate guards: the workspace, its application directory with the program's
// own files, and as sources the application directory, the `--env` files and the provider
// templates named by a local path.
utils::gate::Bounds run_bounds(const utils::path::Workspace& workspace, const AppConfig& config,
                               const std::vector<fs::path>& env_files) {
  utils::gate::Bounds bounds{.root = workspace.root,
                             .own_root = workspace.application_dir,
                             .source_trees = {workspace.application_dir},
                             .source_files = env_files};
  // With no providers section, only the workspace, application directory and env files are
  // bounded.
  if (!config.providers) return bounds;
  for (const auto& [provider, settings] : *config.providers) {
    for (const auto* feature : {&settings.mcp, &settings.instructions, &settings.commands,
                                &settings.skills, &settings.ignore}) {
      // Features that are unset, or set without a template, add no source.
      if (!*feature || !(*feature)->template_) continue;
      const std::string& setting = *(*feature)->template_;
      // Remote templates are skipped because they are not local files.
      if (setting.starts_with("https://") || setting.starts_with("http://")) continue;
      bounds.source_files.push_back(utils::path::from_utf8(setting));
    }
  }
  return bounds;
}

// The workspace is locked for a run that writes; a dry run only reads it.
platform::FileLock lock_for(const DeployOptions& options, const fs::path& app) {
  // A dry run gets a default-constructed lock and never calls `lock_workspace`.
  if (options.dry_run) return {};
  return workspace_lock::lock_workspace(app);
}

}  // namespace

// Returns no value when the config has no variables. Otherwise each key and value is copied into a
// JSON object.
std::optional<Json> variables_json(const AppConfig& config) {
  if (!config.variables) return std::nullopt;
  return with_context("unable to extract variables", [&] {
    Json object = Json::object();
    for (const auto& [key, value] : *config.variables)
      object[key] = value;
    return object;
  });
}

void run_deploy(DeployOptions options) {
  // The program's entry point, which uses the registry's own fetch policy.
  run_deploy(std::move(options), remote::registry_policy());
}

void run_deploy(DeployOptions options, const remote::FetchPolicy& policy) {
  const bool interactive = utils::term::is_interactive();
  // Checked before the workspace is set, so a missing env file fails before anything is locked or
  // loaded.
  check_env_files(options.env);
  workspace_arg::set_workspace(options.dir);
  // Found for the templater, the first step that needs it; the whole run works on this one.
  const utils::path::Workspace workspace = with_context(
      "unable to initialise templater", [] { return utils::path::current_workspace(); });
  // Held as a local value for the rest of the run, so the lock covers config loading, the deploy,
  // the cache save and the `.gitignore` update.
  const platform::FileLock lock = lock_for(options, workspace.application_dir);
  const auto& templater = with_context("unable to initialise templater", [&] {
    return &templates::variables::init_templater(workspace);
  });
  AppConfig config = with_context("unable to load application config", [&] {
    return core::config::load_app_config(templates::renderer::named_renderer(*templater),
                                         workspace);
  });
  const fs::path cache_dir = template_cache_dir();
  std::optional<remote::Registry> registry;
  // An offline run leaves `registry` empty, and `resolve_providers` then gets a null pointer.
  if (!options.offline) registry = fetch_registry(policy, interactive);
  std::optional<Json> variables = variables_json(config);
  // Relative targets are written relative to the current directory; without one, none is
  // known to be inside the workspace.
  std::error_code no_current_dir;
  // The error-code overload keeps a failing `current_path` from throwing; on failure it yields an
  // empty path.
  const remote::TargetScope scope{*templater, variables, workspace.root,
                                  fs::current_path(no_current_dir)};
  template_store::TemplateStore templates(resolve_providers(
      config, registry ? &*registry : nullptr, options, cache_dir, policy, scope, interactive));
  warn_without_providers(config);
  // Shared through `ctx` with the kinds' jobs, which reach it only under its mutex.
  auto cache = std::make_shared<SharedCache>();
  cache->cache = core::config::cache::load_cache(workspace.application_dir);
  const fs::path& app = workspace.application_dir;
  const utils::gate::Gate gate(run_bounds(workspace, config, options.env));
  // Whatever lands before the cache is saved is on record as the program's own.
  engine::staged_writes::StagedWrites staged(
      gate, [&](const std::vector<engine::staged_writes::Landing>& landings) {
        return core::config::cache::record_landings(app, landings);
      });
  // Always built from the application directory.
  const engine::sources::Sources sources(workspace.application_dir);
  const DeployContext ctx{
      variables,     config,           *templater,      cache,
      options.force, options.no_cache, options.dry_run, workspace.application_dir,
      templates,     policy,           staged,          gate,
      sources};
  // Each kind's staged files are committed inside `deploy_features` as its job ends; the cache's
  // own write is staged further down.
  const DeployReport report = deploy_features(ctx);
  // A dry run skips the cache save, the flush, the `.gitignore` update and the refused-target
  // error.
  if (options.dry_run) {
    ui::deploy::print_deploy_plan(report);
    return;
  }
  // The cache vouches for the files it lists: they reach the disk before it takes the old
  // one's place, and its own bytes with them, in the same flush.
  with_context("unable to save cache", [&] {
    std::lock_guard lock(cache->mutex);
    core::config::cache::save_cache(cache->cache, workspace.application_dir, staged);
  });
  // The flush has to come before `commit`, so that the listed files reach the disk before the new
  // cache replaces the old one.
  with_context("unable to flush deployed files to disk", [&] { staged.flush(); });
  with_context("unable to save cache", [&] { staged.commit(); });
  core::config::cache::remove_journal_or_report(app);
  // Runs after the commit, so the paths it reads from the cache are the ones now on disk.
  update_gitignore(options, report, *cache, gate, interactive);
  ui::deploy::print_deploy_summary(
      report, interactive ? ui::deploy::Interactive::yes : ui::deploy::Interactive::no);
  // Thrown only after the summary is printed, and it names the refused count and the first refused
  // target.
  if (!report.refused.empty()) {
    throw Error(fmt::format("{} target(s) refused, left as they were: {}", report.refused.size(),
                            report.refused.front()));
  }
}

}  // namespace fennowick::cli::deploy
