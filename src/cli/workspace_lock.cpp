/*
 * Guards a workspace with a lock file in its application directory. The first attempt never waits.
 * If another run holds the lock, `when_busy` decides what happens next: CI mode fails at once, and
 * other runs block until the lock frees, showing either a spinner or a logged warning.
 * `lock_existing_workspace` skips locking altogether when the application directory does not
 * exist.
 */
#include "cli/workspace_lock.hpp"

#include <system_error>

#include <fmt/format.h>
#include <prompt/spinner.hpp>

#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/logs.hpp"
#include "utils/path.hpp"
#include "utils/term.hpp"

namespace fennowick::cli::workspace_lock {
namespace {

constexpr const char* LOG_TARGET = "fennowick::cli::workspace_lock";
constexpr const char* BUSY = "another fennowick run is using this workspace";

// Only a real error code from `lock_file` is thrown, as "unable to lock the workspace". The caller
// checks `lock.held()` to see whether the lock was taken.
void take(const std::filesystem::path& file, platform::LockWait wait, platform::FileLock& lock) {
  if (const std::error_code ec = platform::lock_file(file, wait, lock))
    throw_with_cause("unable to lock the workspace", utils::fs::system_error(ec));
}

}  // namespace

// CI mode is checked first, so a CI run fails when busy even on an interactive terminal.
WhenBusy when_busy() {
  if (utils::term::ci_mode()) return WhenBusy::fail;
  return utils::term::is_interactive() ? WhenBusy::wait_with_spinner : WhenBusy::wait_with_warning;
}

platform::FileLock lock_workspace(const std::filesystem::path& application_dir, WhenBusy busy) {
  const std::filesystem::path file = application_dir / utils::path::WORKSPACE_LOCK_FILE_NAME;
  platform::FileLock lock;
  take(file, platform::LockWait::no, lock);
  // An unheld lock after the non-waiting attempt means another run has it.
  if (lock.held()) return lock;
  if (busy == WhenBusy::fail) throw Error(BUSY);
  if (busy == WhenBusy::wait_with_warning) {
    utils::logs::warning(LOG_TARGET, fmt::format("{}; waiting for it to finish", BUSY));
    take(file, platform::LockWait::yes, lock);
    return lock;
  }
  // The spinner shows only while this run is blocked; it is stopped once the waiting `take`
  // returns.
  prompt::Spinner spinner;
  spinner.start("Waiting for another fennowick run to finish…");
  take(file, platform::LockWait::yes, lock);
  spinner.stop("");
  return lock;
}

platform::FileLock lock_existing_workspace(const std::filesystem::path& application_dir) {
  std::error_code ec;
  // An error while checking the directory counts as "not a directory", so no lock is taken and an
  // unheld lock is returned.
  if (!std::filesystem::is_directory(application_dir, ec)) return {};
  return lock_workspace(application_dir);
}

}  // namespace fennowick::cli::workspace_lock
