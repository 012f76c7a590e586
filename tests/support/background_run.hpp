// The built binary started in the background, for tests that act on a run while it goes on:
// signal it, start a second run beside it, change its files. Its output goes to files.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace fennowick::test {

class BackgroundRun {
 public:
  /// Starts the binary with `args` in `options.cwd` with `options.env` applied; standard input
  /// is empty, and an interrupt or a termination request has its default effect.
  BackgroundRun(const std::vector<std::string>& args, const RunOptions& options);
  /// Kills a run that is still going.
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  /// Sends `signal_number` to the run.
  void signal(int signal_number) const;

  /// Whether the run has not ended yet.
  bool running();

  /// What the run wrote to standard error so far.
  std::string err() const;

  /// Waits for the end of the run: its status (128 + the signal's number when one ended it)
  /// and everything it wrote.
  RunResult finish();

 private:
  TempDir output_;
  pid_t pid_ = -1;
  int status_ = -1;
};

/// Whether `condition` becomes true within a generous while (a guard against a hung run; no
/// test depends on how long anything takes), checking it every few milliseconds.
bool eventually(const std::function<bool()>& condition);

/// Variables that make a run of the binary stop where it opens any file named `name` (its last
/// name), until `release_held` lets it go on.
std::map<std::string, std::optional<std::string>> holding_at(const std::string& name);

/// Whether a run comes to hold where it opens `file`; false when `still_running` turns false
/// first or no run gets there.
bool held_at(
    const std::filesystem::path& file,
    const std::function<bool()>& still_running = [] { return true; });

/// Once a run holds where it opens `file`, writes `text` into `file` and lets that one opening
/// go on; false when `still_running` turns false first or no run gets there.
bool release_held(
    const std::filesystem::path& file, std::string_view text,
    const std::function<bool()>& still_running = [] { return true; });

/// `held_at` and `release_held` for the run `run`.
inline bool held_at(const std::filesystem::path& file, BackgroundRun& run) {
  return held_at(file, [&] { return run.running(); });
}
inline bool release_held(const std::filesystem::path& file, std::string_view text,
                         BackgroundRun& run) {
  return release_held(file, text, [&] { return run.running(); });
}

}  // namespace fennowick::test
