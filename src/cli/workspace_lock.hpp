// The workspace lock: every command that changes the workspace (a deploy, an undeploy, the
// removal or creation of an item, `init --force`, the configuration editors) holds it for as
// long as it reads and writes the workspace's files, so that two runs never work on one
// workspace at the same time.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/platform.hpp"

namespace fennowick::cli::workspace_lock {

/// What a run does while another run holds the lock.
enum class WhenBusy {
  /// Fails at once (CI mode).
  fail,
  /// Waits behind a spinner (an interactive run).
  wait_with_spinner,
  /// Waits after a warning that says so (any other run).
  wait_with_warning,
};

/// The process-wide choice: fail in CI mode, a spinner in an interactive run, else a warning.
WhenBusy when_busy();

/// Takes the exclusive lock on the workspace whose application directory is `application_dir`;
/// held until the value returned is dropped, or the process ends. While another run holds it,
/// `busy` decides. Throws "another fennowick run is using this workspace" when told to fail,
/// or "unable to lock the workspace" over the file-system error.
platform::FileLock lock_workspace(const std::filesystem::path& application_dir,
                                  WhenBusy busy = when_busy());

/// `lock_workspace` when the application directory is there; an unheld lock when it is not,
/// as no run can be working on a workspace that does not exist yet.
platform::FileLock lock_existing_workspace(const std::filesystem::path& application_dir);

}  // namespace fennowick::cli::workspace_lock
