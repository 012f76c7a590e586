// A program or a function driven through a pseudo-terminal step by step:
// wait for a text on the screen, type keys, resize the window.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.hpp"

namespace fennowick::test {

/// The window a session starts with.
struct PtySize {
  unsigned short columns = 80;
  unsigned short rows = 24;
};

class PtySession {
 public:
  /// Runs `argv` with the terminal as its standard streams, in `options.cwd`
  /// with `options.env` applied (FENNOWICK_CI, CI and NO_COLOR cleared first).
  PtySession(const std::vector<std::string>& argv, const RunOptions& options, PtySize size = {});

  /// Runs `body` in a forked child whose standard streams are the terminal
  /// (NO_COLOR set); the child's exit status is what `body` returns, 99 when
  /// it throws (the exception's text goes to the terminal).
  explicit PtySession(const std::function<int()>& body, PtySize size = {});

  /// Kills a child that is still running.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  /// Reads until `text` appears after the end of the previous match; throws
  /// std::runtime_error with the output so far when the child ends first or
  /// stays silent for a long while (a guard against a hung child).
  void wait_for(std::string_view text);

  /// Types `keys` on the terminal.
  void type(std::string_view keys);

  /// Changes the window size (the child gets SIGWINCH).
  void resize(PtySize size);

  /// Reads everything until the child closes the terminal, waits for it and
  /// returns its status and all it showed (in `out`).
  RunResult finish();

  /// Everything the child showed so far.
  const std::string& output() const { return output_; }

 private:
  void start(const std::function<void()>& child, PtySize size);
  bool read_some();

  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
  std::size_t matched_ = 0;
};

/// Keys of the prompt kit's lists.
inline constexpr std::string_view KEY_ENTER = "\r";
inline constexpr std::string_view KEY_DOWN = "\x1b[B";
inline constexpr std::string_view KEY_UP = "\x1b[A";
inline constexpr std::string_view KEY_SPACE = " ";
inline constexpr std::string_view KEY_CTRL_C = "\x03";

}  // namespace fennowick::test
