// `undeploy`: removes every file the deploy cache records; and the removal of one item's
// deployed copies after `skills rm` or `commands rm`. Both judge a recorded file the same
// way: unchanged files go, edited ones stay unless the user agrees, and from a file a deploy
// merged into only what it merged in goes.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/deploy/rerender.hpp"
#include "cli/options.hpp"
#include "cli/ui/deploy.hpp"
#include "core/config/cache.hpp"
#include "engine/sources.hpp"
#include "utils/gate.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::undeploy {

/// Removes the deployed files of the workspace.
void run_undeploy(UndeployOptions options);

/// One provider's record of an item: the provider's name and the recorded target path.
struct ItemEntry {
  std::string provider;
  std::string target;

  friend bool operator==(const ItemEntry&, const ItemEntry&) = default;
};

/// The recorded target of the item `name` of the kind `kind` in one provider's records,
/// absent when there is none. Never fails.
std::optional<std::string> find_item_entry(const core::config::cache::FeatureEntries& features,
                                           std::string_view kind, std::string_view name);

/// Every provider's record of the item, in the cache's order. Never fails.
std::vector<ItemEntry> item_entries(const core::config::cache::DeployCache& cache,
                                    std::string_view kind, std::string_view name);

/// The deploy's rendering of a record's item, for a target it may have merged into.
using RenderRecord = std::function<deploy::Rendering(const core::config::cache::Record&)>;

/// Where the configuration now puts a record's target from, when it still renders it there.
using RecordOrigin =
    std::function<std::optional<utils::gate::Origin>(const core::config::cache::Record&)>;

/// How recorded files are judged before they go.
struct RemovalRules {
  /// Edited files inside the root go too (`--force`).
  bool force = false;
  /// Whether the user is asked about an edited file.
  ui::deploy::Interactive interactive = ui::deploy::Interactive::no;
  /// Renders what a deploy merged into a target; null: nothing can be rendered.
  RenderRecord rendering{};
  /// Tells a target outside the workspace the configuration still deploys there; null: none.
  RecordOrigin origin_of{};
  /// The gate every removal and rewrite goes through; its root is the workspace: a target
  /// outside it goes only while it holds the recorded content and the configuration still
  /// deploys it there.
  const utils::gate::Gate& gate;
};

/// The gate's bounds for removals in the workspace `root`: the application directory is the
/// source and holds the program's own files.
utils::gate::Bounds workspace_bounds(const std::filesystem::path& root);

/// Where the gate takes the recorded target to come from: inside the workspace the record
/// itself (`Origin::outside`), outside it the user's configuration while it still deploys the
/// item there; none (after a warning) when the record may not touch it.
std::optional<utils::gate::Origin> record_origin(const core::config::cache::Record& record,
                                                 const RemovalRules& rules);

/// Whether the gate refuses the removal of the entry at `target` (or, for a mergeable format,
/// the rewrite where its links lead): then the refusal is a warning. Never fails.
bool refused(const std::filesystem::path& target, utils::gate::Origin origin,
             const RemovalRules& rules);

/// Judges the record's file and deletes or rewrites it through the gate; whether it did.
/// Throws the file-system error of a removal or rewrite that failed.
bool apply_verdict(const core::config::cache::Record& record, const RemovalRules& rules);

/// What becomes of a recorded file that is there.
struct Verdict {
  enum class Action { remove, keep, rewrite };
  Action action;
  /// What the file holds after a rewrite: the rest once the deploy's part is out.
  std::string text;
};

/// Judges the recorded file of `record`, whose content now has the hash `hash` (the gate's
/// refusals are `apply_verdict`'s, before it): an unchanged file goes; an edited
/// one goes with `force` or the user's yes, and stays otherwise with a warning; a target outside
/// the root goes only unchanged. From a target in a mergeable format that holds more than the
/// deploy rendered, only the rendered entries that still hold their values go (a rewrite); when
/// what was merged in cannot be told, the file stays with a warning. A record that keeps what the
/// merges changed is judged by it alone: an added entry goes and a replaced one gets its earlier
/// value back while it holds what was merged, and a file of the deploy's own goes once nothing
/// else is left in it. Throws when the file cannot be read for that.
Verdict judge_record(const core::config::cache::Record& record, const std::string& hash,
                     const RemovalRules& rules);

/// The renderer of `workspace`, with the user's template cache.
std::unique_ptr<deploy::Rerenderer> workspace_rerenderer(const utils::path::Workspace& workspace,
                                                         const utils::gate::Gate& gate,
                                                         const engine::sources::Sources& sources);

/// The renderings `judge_record` may need for the item's records, made now from the sources
/// as they are; keyed by provider. Never fails.
std::map<std::string, deploy::Rendering> item_renderings(
    const core::config::cache::DeployCache& cache, std::string_view kind, std::string_view name,
    deploy::Rerenderer& rerenderer);

/// Where the configuration now deploys the item's records from, for `RemovalRules::origin_of`,
/// made now from the sources as they are; keyed by provider. Never fails.
std::map<std::string, std::optional<utils::gate::Origin>> item_origins(
    const core::config::cache::DeployCache& cache, std::string_view kind, std::string_view name,
    deploy::Rerenderer& rerenderer);

/// Deletes (or, from a merged file, takes back out) every provider's deployed copy of the item
/// as `rules` judge it, drops its records from `cache` and rebuilds the `.gitignore` block of
/// the gate's root from the records left. Never fails: every problem is a warning.
void remove_deployed_item(std::string_view kind, std::string_view name,
                          core::config::cache::DeployCache& cache, const RemovalRules& rules);

}  // namespace fennowick::cli::undeploy
