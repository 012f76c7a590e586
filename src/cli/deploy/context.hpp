// What a deploy's jobs share: the read-only context of the run, the deploy
// cache behind its mutex, and the work units.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/config/cache.hpp"
#include "core/config/documents.hpp"
#include "engine/sources.hpp"
#include "engine/staged_writes.hpp"
#include "templates/remote.hpp"
#include "templates/template_store.hpp"
#include "templates/templater_fwd.hpp"
#include "utils/gate.hpp"
#include "utils/json_fwd.hpp"

namespace fennowick::cli::deploy {

/// The deploy cache and the mutex every read and write of it takes.
struct SharedCache {
  std::mutex mutex;
  core::config::cache::DeployCache cache;
};

/// The context shared by a deploy's jobs on every worker thread; only the cache changes, and
/// only under its mutex.
struct DeployContext {
  /// The configuration's `variables` as a JSON object; absent without `variables`. Held by
  /// whoever runs the jobs, so that this header needs only the JSON type's name.
  const std::optional<Json>& variables;
  const core::config::AppConfig& config;
  const templates::variables::Templater& templater;
  std::shared_ptr<SharedCache> cache;
  bool force = false;
  bool no_cache = false;
  bool dry_run = false;
  /// The workspace's `.fennowick`, where the sources live.
  std::filesystem::path application_dir;
  /// Provider templates compiled once per run.
  templates::template_store::TemplateStore& templates;
  /// Where remote templates may be downloaded from.
  const templates::remote::FetchPolicy& policy;
  /// The target files the running job wrote, which take their place when it ends; new files
  /// may take it at once, and are flushed before the cache is saved.
  engine::staged_writes::StagedWrites& staged;
  /// The gate every file change of the run goes through.
  const utils::gate::Gate& gate;
  /// The run's sources, found once: no unit writes, merges or removes anything there.
  const engine::sources::Sources& sources;
};

/// The configuration's `variables` as the JSON object of `DeployContext::variables`; absent
/// without `variables`. Throws "unable to extract variables" over the cause.
std::optional<Json> variables_json(const core::config::AppConfig& config);

/// Where the gate takes a target's path to come from: the user's own configuration, which may
/// name a place outside the workspace, or a provider file, which may not.
inline utils::gate::Origin target_origin(const core::config::FeatureSettings& settings) {
  return settings.target_from_provider ? utils::gate::Origin::outside : utils::gate::Origin::user;
}

/// One unit of work: one provider's deploy of one source item.
template <class Item>
struct DeployItem {
  std::string provider;
  /// The provider that won the target path when this one lost it.
  std::optional<std::string> duplicate_of;
  const core::config::FeatureSettings& settings;
  const Item& item;
  /// The provider's target path for the item, as the de-duplication rendered it; the same
  /// inputs render the same path, so the unit does not render it again.
  std::filesystem::path target;
};

}  // namespace fennowick::cli::deploy
