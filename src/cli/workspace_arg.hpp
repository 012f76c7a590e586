// The workspace path argument of `deploy` and `undeploy`.
#pragma once

#include <filesystem>
#include <optional>

namespace fennowick::cli::workspace_arg {

/// Sets the workspace root to the current directory joined with `dir`; does nothing when
/// `dir` is absent. Throws "failed to get current directory" over the system error, or
/// "unable to set workspace directory" over the reason the root was refused.
void set_workspace(const std::optional<std::filesystem::path>& dir);

}  // namespace fennowick::cli::workspace_arg
