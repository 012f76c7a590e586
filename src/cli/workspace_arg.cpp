#include "cli/workspace_arg.hpp"

#include <system_error>

#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::workspace_arg {

void set_workspace(const std::optional<std::filesystem::path>& dir) {
  if (!dir) return;
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  if (ec) throw_with_cause("failed to get current directory", utils::fs::system_error(ec));
  with_context("unable to set workspace directory",
               [&] { utils::path::set_workspace_dir(cwd / *dir); });
}

}  // namespace fennowick::cli::workspace_arg
