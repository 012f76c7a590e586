#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace prompt {

/// A line with an animated glyph, redrawn by a ticker thread while work goes on; log lines
/// written meanwhile appear above it. Keys typed while it runs are neither echoed nor kept;
/// Ctrl-C leaves its line as a cancelled one and ends the program; Ctrl-Z gives the terminal
/// back until the program continues. Off a terminal nothing animates and only the closing line
/// is written; without cursor movement (TERM=dumb) its line is written once. Start and stop it
/// from one thread.
class Spinner {
 public:
  Spinner();
  /// Stops a running spinner, leaving a clean line.
  ~Spinner();
  Spinner(const Spinner&) = delete;
  Spinner& operator=(const Spinner&) = delete;

  /// Shows the spinner with `text`; a running spinner first stops with a clean line.
  void start(std::string_view text);
  /// Changes the text of a running spinner, shown from its next frame; safe from any thread
  /// while it runs. Does nothing when not running.
  void set_text(std::string_view text);
  /// Replaces the spinner by a done line with `message`; an empty message leaves a clean line.
  /// Does nothing when not running.
  void stop(std::string_view message);
  /// Replaces the spinner by an error line with `message`. Does nothing when not running.
  void error(std::string_view message);

 private:
  struct Running;
  void finish(const std::string& block);

  std::unique_ptr<Running> running_;
};

}  // namespace prompt
