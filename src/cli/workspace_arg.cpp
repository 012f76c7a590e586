/*
 * Turns the optional workspace argument into the workspace root and applies it, adding context to
 * any refusal; an absent argument changes nothing.
 */
#include "cli/workspace_arg.hpp"

#include "utils/error.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::workspace_arg {

void set_workspace(const std::optional<std::filesystem::path>& dir) {
  if (!dir) return;
  const std::filesystem::path root = utils::path::workspace_arg_path(*dir);
  with_context("unable to set workspace directory", [&] { utils::path::set_workspace_dir(root); });
}

}  // namespace fennowick::cli::workspace_arg
