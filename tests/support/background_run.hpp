// The built binary started in the background, for tests that act on a run while it goes on:
// signal it, start a second run beside it, change its files. Its output goes to files.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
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

/// Writes `text` into the named pipe `fifo` once a reader opens it, and closes it; false when
/// `reader_running` turns false or no reader opens it.
bool feed_fifo(
    const std::filesystem::path& fifo, std::string_view text,
    const std::function<bool()>& reader_running = [] { return true; });

/// `feed_fifo` for the reader `run`.
inline bool feed_fifo(const std::filesystem::path& fifo, std::string_view text,
                      BackgroundRun& run) {
  return feed_fifo(fifo, text, [&] { return run.running(); });
}

}  // namespace fennowick::test
