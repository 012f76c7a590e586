#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Runs a function in a child process whose terminal is a new pseudo-terminal, so prompts can
// be driven by typed keys and their screen read back.
class PtyChild {
 public:
  static constexpr std::size_t columns = 60;

  /// Forks; the child, on a terminal of `columns` by `rows`, sets a plain UTF-8 environment
  /// without colours, runs `body` and sends back its result ("aborted" for prompt::Aborted,
  /// "error: " and the message for another exception).
  explicit PtyChild(std::function<std::string()> body, std::size_t rows = 40);
  ~PtyChild();

  /// Reads the child's output until `text` appears after what earlier waits matched.
  void wait_for(std::string_view text);
  /// Types the bytes on the terminal.
  void type(std::string_view keys);
  /// Sends a signal to the child.
  void signal(int signo);
  /// Changes the terminal's size (the child gets SIGWINCH); screen() re-wraps from here on, and
  /// a shorter screen pushes rows into the scrollback, which a taller one brings back.
  void resize(std::size_t new_columns, std::size_t rows);
  /// Waits until the child is stopped by a signal; false when it ended instead.
  bool wait_stopped();
  /// Reads everything up to the child's end and waits for it; returns its result text.
  std::string finish();

  /// The scrollback and the screen as the output so far draws them.
  std::string screen() const;
  /// Everything the child wrote so far.
  const std::string& output() const { return output_; }
  /// The wait status of the ended child.
  int status() const { return status_; }
  /// Whether the terminal is back in its usual mode (echo and line editing on).
  bool terminal_restored() const;

 private:
  bool read_some();

  pid_t pid_ = -1;
  int master_ = -1;
  int result_fd_ = -1;
  int status_ = 0;
  std::string output_;
  std::size_t matched_ = 0;
  std::size_t rows_;
  struct Resize {
    std::size_t at;  // output size then
    std::size_t columns;
    std::size_t rows;
  };
  std::vector<Resize> resizes_;
};
