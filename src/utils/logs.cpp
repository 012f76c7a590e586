/*
 * Routes messages either to prompt-kit log lines in an interactive run or to formatted records on
 * standard error, filtered by level and by target. `init` stores the process settings once, and a
 * live `Capture` overrides them: records go into its sink, and the run behaves as non-interactive
 * at the capture's level. Captures form a stack linked through `Sink::outer`. `LOGGER_MUTEX`
 * guards swaps of the active sink, appends to a sink and writes to standard error. `print` writes
 * the standard streams and turns `EPIPE` into `OutputClosed`, which `output_closed` finds through
 * nested causes.
 */
#include "utils/logs.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

#include <prompt/frame.hpp>
#include <prompt/log.hpp>
#include <prompt/terminal.hpp>

#include "platform/platform.hpp"
#include "utils/fs.hpp"
#include "utils/set_once.hpp"
#include "utils/text.hpp"

namespace fennowick::utils::logs {
namespace {

// The process-wide set-once settings.
constinit SetOnce<LogSettings> LOG_SETTINGS;

// Begins with "fennowick", so `log` does not drop it at the target filter.
constexpr std::string_view FATAL_TARGET = "fennowick::utils::error";

// Set with the settings, before they are published.
bool LOGGER_COLOR = false;
// Held across each sink swap and each write, so a record never lands in a capture that has already
// ended.
std::mutex LOGGER_MUTEX;

}  // namespace

// `outer` is the capture that was active when this one was made; it is put back when this one
// ends.
struct Capture::Sink {
  Level level;
  std::string text;
  Sink* outer = nullptr;
};

namespace {

// The capture taking the records; changed and appended to under the logger's lock.
std::atomic<Capture::Sink*> ACTIVE_SINK{nullptr};

// The settings the message rule follows: a live capture's, else the stored ones.
std::optional<LogSettings> effective_settings() {
  if (const Capture::Sink* sink = ACTIVE_SINK.load(std::memory_order_acquire)) {
    // A capture forces a non-interactive run, so messages reach `log`, and `max_level` yields the
    // capture's level.
    return LogSettings{false, sink->level};
  }
  return log_settings();
}

std::string_view level_tag(Level level) {
  switch (level) {
    case Level::error:
      return "ERROR";
    case Level::warn:
      // The leading blank keeps every tag five characters wide: "[ WARN]" lines up with "[ERROR]".
      return " WARN";
    case Level::info:
      return " INFO";
    case Level::debug:
      return "DEBUG";
    case Level::trace:
      return "TRACE";
    case Level::off:
      break;
  }
  // `log` returns before formatting `off`, so this empty tag is not reached from there.
  return "";
}

std::string_view level_color(Level level) {
  switch (level) {
    case Level::error:
      return "\x1b[31m";
    case Level::warn:
      return "\x1b[33m";
    case Level::info:
      return "\x1b[34m";
    case Level::debug:
      return "\x1b[36m";
    case Level::trace:
      return "\x1b[37m";
    case Level::off:
      break;
  }
  return "";
}

// Colour on the tag unless the terminal cannot show it, the user opted out,
// or standard error is not a terminal (a pipe or a file gets plain text).
bool logger_wants_color() {
  if (platform::env_var("NO_COLOR")) return false;
  if (platform::env_var("TERM") == "dumb") return false;
  return prompt::terminal::stderr_is_terminal();
}

std::string format_record(Level level, std::string_view text, const std::source_location& loc,
                          bool color) {
  std::string line;
  line.reserve(text.size() + 32);
  line += '[';
  if (color) line += level_color(level);
  line += level_tag(level);
  // Resets the colour so only the tag is coloured, not the text.
  if (color) line += "\x1b[0m";
  line += "] ";
  if (level == Level::debug || level == Level::trace) {
    const bool known = loc.file_name() != nullptr && *loc.file_name() != '\0' && loc.line() != 0;
    line += '[';
    line += known ? std::string(loc.file_name()) + ":" + std::to_string(loc.line()) : "<unknown>";
    line += "] ";
  }
  line += text;
  line += '\n';
  return line;
}

bool interactive_run() {
  auto settings = effective_settings();
  return settings && settings->interactive;
}

Level selected_level() {
  auto settings = effective_settings();
  // With no stored settings and no capture, the level is info.
  return settings ? settings->level : Level::info;
}

void show_interactive(MessageKind kind, std::string_view text) {
  const Level level = selected_level();
  switch (kind) {
    case MessageKind::debug:
      // Debug messages need debug or trace and info messages need info or more, while success,
      // warning and error lines always show, even at the quiet level.
      if (level >= Level::debug) prompt::log::remark(text);
      break;
    case MessageKind::info:
      if (level >= Level::info) prompt::log::info(text);
      break;
    case MessageKind::success:
      prompt::log::success(text);
      break;
    case MessageKind::warning:
      prompt::log::warning(text);
      break;
    case MessageKind::error:
      prompt::log::error(text);
      break;
  }
}

Level record_level(MessageKind kind) {
  switch (kind) {
    case MessageKind::debug:
      return Level::debug;
    case MessageKind::info:
    case MessageKind::success:
      return Level::info;
    case MessageKind::warning:
      return Level::warn;
    case MessageKind::error:
      return Level::error;
  }
  // Reached only for a value outside the enum.
  return Level::info;
}

void dispatch(MessageKind kind, std::string_view target, std::string_view text,
              const std::source_location& location) {
  // Interactive only when stored settings say so and no capture is alive.
  if (interactive_run()) {
    show_interactive(kind, text);
  } else {
    log(record_level(kind), target, text, location);
  }
}

}  // namespace

bool init(LogSettings settings) {
  static std::mutex init_mutex;
  // The lock makes the check and the store one step; a later call returns false and leaves
  // `LOGGER_COLOR` untouched.
  std::lock_guard lock(init_mutex);
  if (LOG_SETTINGS.get() != nullptr) return false;
  // An interactive run writes no records to standard error, so the terminal is not probed.
  if (!settings.interactive) LOGGER_COLOR = logger_wants_color();
  return LOG_SETTINGS.set(settings);
}

std::optional<LogSettings> log_settings() {
  const LogSettings* stored = LOG_SETTINGS.get();
  if (stored == nullptr) return std::nullopt;
  return *stored;
}

Level log_level(unsigned verbosity, bool quiet) {
  // `quiet` wins over verbosity: quiet with -vv gives error; verbosity 3 without quiet gives
  // trace.
  if (quiet) return Level::error;
  if (verbosity == 0) return Level::info;
  if (verbosity == 1) return Level::debug;
  return Level::trace;
}

Level max_level() {
  auto settings = effective_settings();
  // `off` makes `log` drop everything in an interactive run, since those messages go to prompt-kit
  // instead.
  return settings && !settings->interactive ? settings->level : Level::off;
}

void log(Level level, std::string_view target, std::string_view text,
         std::source_location location) {
  // Levels compare by verbosity: at maximum info, a debug record is dropped because debug > info.
  if (level == Level::off || level > max_level()) return;
  if (!target.starts_with("fennowick")) return;
  const bool captured = ACTIVE_SINK.load(std::memory_order_acquire) != nullptr;
  // Formatted outside the lock to keep it short; captured records are never coloured.
  const std::string line = format_record(level, text, location, LOGGER_COLOR && !captured);
  std::lock_guard lock(LOGGER_MUTEX);
  // Loads again under the lock, since a capture may have started or ended after the first load.
  if (Capture::Sink* sink = ACTIVE_SINK.load(std::memory_order_acquire)) {
    sink->text += line;
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

Capture::Capture(Level level) : sink_(std::make_unique<Sink>(Sink{level, {}})) {
  std::lock_guard lock(LOGGER_MUTEX);
  // Pushes this sink and keeps the one it replaces.
  sink_->outer = ACTIVE_SINK.exchange(sink_.get(), std::memory_order_acq_rel);
}

Capture::~Capture() {
  std::lock_guard lock(LOGGER_MUTEX);
  // Pops back to the outer sink, which is right only while captures end in reverse order of
  // making.
  ACTIVE_SINK.store(sink_->outer, std::memory_order_release);
}

std::string Capture::text() const {
  std::lock_guard lock(LOGGER_MUTEX);
  // A copy taken under the lock, since `log` may be appending from another thread.
  return sink_->text;
}

void fatal(std::string_view report) {
  try {
    const std::string shown = text::visible_lines(report);
    if (interactive_run()) {
      prompt::log::error(shown);
      prompt::outro_cancel("Fatal error");
      // Pushes the prompt lines out of stdout's buffer before the run ends.
      std::fflush(stdout);
    } else {
      log(Level::error, FATAL_TARGET, shown);
    }
  } catch (...) {
    // A report that cannot be written still ends the run as a failure.
  }
}

void print(Stream stream, std::string_view text) {
  std::FILE* file = stream == Stream::out ? stdout : stderr;
  // Cleared first so a failure that sets no `errno` is reported as `EIO` instead of a stale code.
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (written && std::fflush(file) == 0) return;
  const int code = errno != 0 ? errno : EIO;
  // Clears the stream's error flag so a later `print` starts afresh.
  std::clearerr(file);
  if (code == EPIPE) throw OutputClosed();
  throw_with_cause(stream == Stream::out ? "failed to write to standard output"
                                         : "failed to write to standard error",
                   fs::system_error({code, std::generic_category()}));
}

bool output_closed(const std::exception& error) {
  if (dynamic_cast<const OutputClosed*>(&error) != nullptr) return true;
  try {
    // Rethrows the nested cause, if any, to search it in turn; a cause not derived from
    // `std::exception` ends the search with false.
    std::rethrow_if_nested(error);
  } catch (const std::exception& cause) {
    return output_closed(cause);
  } catch (...) {
  }
  return false;
}

void message(MessageKind kind, std::string_view target, std::string_view text,
             std::source_location location) {
  // Control characters from outside text are shown visibly; `styled_info` skips this because its
  // text is already prepared.
  dispatch(kind, target, text::visible(text), location);
}

void styled_info(std::string_view target, std::string_view text, std::source_location location) {
  dispatch(MessageKind::info, target, text, location);
}

}  // namespace fennowick::utils::logs
