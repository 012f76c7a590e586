// The test a deploy that makes links runs before its first unit: where the system refuses this
// user links (Windows without developer mode), the run fails before it writes anything, with
// the two ways out, instead of part way through with the files of the kinds before it written.
#pragma once

#include <functional>
#include <string_view>
#include <system_error>
#include <vector>

namespace fennowick::cli::deploy {

/// Whether this process may create links: the error for want of the privilege, else none.
using LinkProbe = std::function<std::error_code()>;

/// Throws, when `kinds` (the feature kinds whose items this run links, by their text) is not
/// empty and `probe` finds the privilege missing, an error naming developer mode and the
/// `[feature-maps.<kind>] mode = "template"` setting of each kind in `config.toml`, over the
/// probe's error. `probe` runs at most once, and not at all for no kinds.
void require_link_privilege(const std::vector<std::string_view>& kinds, const LinkProbe& probe);

}  // namespace fennowick::cli::deploy
