// Rendering again what earlier deploys rendered for recorded items, from
// local files alone (the configuration, the sources, the template cache): what
// undeploy takes back out of the files a deploy merged into.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/sources.hpp"
#include "utils/gate.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::deploy {

/// A rendering of a recorded item, or why there is none.
struct Rendering {
  std::optional<std::string> text;
  /// Why there is no text, when there is none.
  std::string reason;
};

/// Renders recorded items as a deploy renders them now; loads the configuration on first use.
class Rerenderer {
 public:
  /// Renders from `workspace` and the template cache `template_cache` (empty: none); `gate` and
  /// `sources` are the run's, which must outlive it.
  Rerenderer(utils::path::Workspace workspace, std::filesystem::path template_cache,
             const utils::gate::Gate& gate, const engine::sources::Sources& sources);
  ~Rerenderer();
  Rerenderer(const Rerenderer&) = delete;
  Rerenderer& operator=(const Rerenderer&) = delete;

  /// The provider template of `provider` rendered for the item `item` (the cache item key) of
  /// the kind `kind` (its text form), as a deploy to `target` renders it. Never downloads:
  /// a template that is an address, not a cached copy, gives no rendering. Never fails: a
  /// rendering that cannot be made gives its reason.
  Rendering render(std::string_view provider, std::string_view kind, std::string_view item,
                   const std::filesystem::path& target);

  /// Where the gate takes `target` to come from when the configuration still renders it for
  /// the item `item` of `provider` and `kind` (as `render` names them): the user's own
  /// configuration or a provider file. None when it renders another path, or none. Never
  /// fails.
  std::optional<utils::gate::Origin> target_origin(std::string_view provider, std::string_view kind,
                                                   std::string_view item,
                                                   const std::filesystem::path& target);

 private:
  struct State;
  void load();
  utils::path::Workspace workspace_;
  std::filesystem::path template_cache_;
  const utils::gate::Gate& gate_;
  const engine::sources::Sources& sources_;
  std::unique_ptr<State> state_;
  std::optional<std::string> load_failure_;
};

}  // namespace fennowick::cli::deploy
