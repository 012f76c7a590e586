// The message rule: every message of the program goes through here.
//
// An interactive run shows messages as prompt-kit log lines; any other run
// sends them through the log facade to the terminal logger on standard
// error. Targets name the emitting module ("fennowick::cli::deploy").
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "utils/error.hpp"

namespace fennowick::utils::logs {

/// Level filter of the log facade, in order of growing verbosity.
enum class Level { off, error, warn, info, debug, trace };

/// The process-wide pair every message site reads.
struct LogSettings {
  bool interactive = false;
  Level level = Level::info;
};

/// Stores the process-wide settings and, in a non-interactive run,
/// installs the terminal logger with the facade's maximum level set to
/// `settings.level`. Only the first call has an effect; returns whether
/// this call stored them.
bool init(LogSettings settings);

/// The stored settings, absent before `init`.
std::optional<LogSettings> log_settings();

/// error with `quiet`; otherwise info, debug with one -v, trace with more.
Level log_level(unsigned verbosity, bool quiet);

/// The facade's maximum level: the selected level in a non-interactive
/// run, off in an interactive one and before `init`; a capture's level while one is alive.
Level max_level();

/// Emits one record through the log facade: dropped unless its level is
/// within the maximum level and the logger's target filter admits it.
void log(Level level, std::string_view target, std::string_view text,
         std::source_location location = std::source_location::current());

/// Keeps, while alive, the records the terminal logger would write to standard error (as it
/// lays them out, without colour) instead of writing them, and makes the message rule work as
/// in a run that is not interactive at `level`, whatever the stored settings say: so a test
/// reads what a piece of code reports, from any thread, in its own process. A capture made
/// while another is alive takes the records until it ends; captures end in the reverse order
/// of their making.
class Capture {
 public:
  explicit Capture(Level level = Level::info);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  /// The records kept so far, each one line (or more, for a text of several) ending in "\n".
  std::string text() const;

  /// Where a capture keeps its records: the logger's own.
  struct Sink;

 private:
  std::unique_ptr<Sink> sink_;
};

/// Shows the fatal report `report`, its control characters made visible (but for the line
/// feeds between its lines): in an interactive run as a prompt-kit error line and the closing
/// line "Fatal error", otherwise as an error record of `fennowick::utils::error`. A failure to
/// write it is ignored.
void fatal(std::string_view report);

/// The two output streams of the process.
enum class Stream { out, err };

/// Thrown by `print` when the reader of the stream has closed it (a pipe
/// into `head`): the run ends quietly, not as a failure.
class OutputClosed : public Error {
 public:
  OutputClosed() : Error("the reader closed the output") {}
};

/// The one writer of the program's standard streams: writes `text` as it
/// stands to `stream` and flushes it. Throws `OutputClosed` when the reader
/// has gone, else "failed to write to standard output" (or "... error")
/// over the operating system's error when the write or the flush fails.
void print(Stream stream, std::string_view text);

/// `print` to standard output: listings, plans, JSON and summaries.
inline void print_out(std::string_view text) {
  print(Stream::out, text);
}

/// Whether `error` or one of its causes is an `OutputClosed`.
bool output_closed(const std::exception& error);

/// The kinds of message of the message rule.
enum class MessageKind { debug, info, success, warning, error };

/// Reports `text` by the message rule, as one line with its control characters shown visibly:
/// messages name items and paths that come from files and the network.
void message(MessageKind kind, std::string_view target, std::string_view text,
             std::source_location location = std::source_location::current());

/// Reports `text` by the message rule as an info message, as it stands: for a view that made
/// its outside text visible itself and styled the result.
void styled_info(std::string_view target, std::string_view text,
                 std::source_location location = std::source_location::current());

inline void debug(std::string_view target, std::string_view text,
                  std::source_location location = std::source_location::current()) {
  message(MessageKind::debug, target, text, location);
}
inline void info(std::string_view target, std::string_view text,
                 std::source_location location = std::source_location::current()) {
  message(MessageKind::info, target, text, location);
}
inline void success(std::string_view target, std::string_view text,
                    std::source_location location = std::source_location::current()) {
  message(MessageKind::success, target, text, location);
}
inline void warning(std::string_view target, std::string_view text,
                    std::source_location location = std::source_location::current()) {
  message(MessageKind::warning, target, text, location);
}

}  // namespace fennowick::utils::logs
