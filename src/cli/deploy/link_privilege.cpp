/*
 * Fails a run that will make links before anything is written, when the probe reports that this
 * process cannot create them, naming developer mode and each kind's template setting.
 */
#include "cli/deploy/link_privilege.hpp"

#include <string>

#include <fmt/format.h>

#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/text.hpp"

namespace fennowick::cli::deploy {

void require_link_privilege(const std::vector<std::string_view>& kinds, const LinkProbe& probe) {
  if (kinds.empty()) return;
  // An empty error code means links can be made.
  const std::error_code missing = probe();
  if (!missing) return;
  std::vector<std::string> settings;
  for (const std::string_view kind : kinds)
    settings.push_back(fmt::format("`[feature-maps.{}] mode = \"template\"`", kind));
  throw_with_cause(
      fmt::format("unable to create symbolic links for {}: turn on developer mode (Settings, For "
                  "developers), or deploy copies instead with {} in config.toml",
                  utils::text::join(kinds, " and "), utils::text::join(settings, " and ")),
      utils::fs::system_error(missing));
}

}  // namespace fennowick::cli::deploy
