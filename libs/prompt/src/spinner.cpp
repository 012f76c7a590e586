#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <prompt/glyph.hpp>
#include <prompt/spinner.hpp>
#include <prompt/text.hpp>

#include "block.hpp"
#include "output.hpp"
#include "terminal.hpp"

namespace prompt {
namespace {

constexpr auto frame_interval = std::chrono::milliseconds(80);
constexpr std::array<std::string_view, 4> unicode_frames = {"◒", "◐", "◓", "◑"};
constexpr std::array<std::string_view, 4> fallback_frames = {"•", "o", "O", "0"};

// The frame glyph and the text on one line, cut to the width.
std::string spinner_line(std::size_t tick, std::string_view text, const Style& style) {
  const auto& frames = style.unicode ? unicode_frames : fallback_frames;
  std::string out = paint(frames[tick % frames.size()], Color::magenta, style);
  out.append("  ").append(block::cut(text, block::text_width(style) - 1, style));
  return out;
}

// A bar line, then the spinner line.
std::string live_text(std::size_t tick, std::string_view text, const Style& style) {
  return block::bar(style) + "\n" + spinner_line(tick, text, style);
}

std::string closing_block(std::string_view message, Glyph mark, Color color) {
  const Style style = current_style();
  std::string out;
  block::append_bar_line(out, style);
  block::append_wrapped(out, message, paint(glyph(mark, style.unicode), color, style), style);
  return out;
}

// What Ctrl-C leaves on screen: the live text turned into a cancelled line.
std::string cancel_text(std::string_view live, std::string_view text) {
  return output::clear_sequence(live) + closing_block(text, Glyph::step_cancel, Color::red);
}

// Shows the live text, Ctrl-C's text set first so that it matches whatever is on screen.
void show(std::string live, std::string_view text) {
  terminal::set_interrupt_text(cancel_text(live, text));
  output::set_live(std::move(live));
}

}  // namespace

// The ticker thread and what it draws; alive from start() to stop() or error().
struct Spinner::Running {
  std::string text;
  std::optional<terminal::QuietInput> quiet;
  std::optional<terminal::CursorRestore> cursor_restore;
  std::mutex mutex;
  std::condition_variable_any wake;
  std::jthread ticker;

  // Frame 0 is drawn by start(), so the spinner shows even when stopped at once; the text is
  // read under the mutex, as set_text changes it.
  void tick_loop(std::stop_token stop) {
    std::unique_lock lock(mutex);
    for (std::size_t tick = 1;; ++tick) {
      wake.wait_for(lock, stop, frame_interval, [] { return false; });
      if (stop.stop_requested()) return;
      show(live_text(tick, text, current_style()), text);
    }
  }
};

Spinner::Spinner() = default;

Spinner::~Spinner() {
  stop({});
}

void Spinner::start(std::string_view text) {
  stop({});
  running_ = std::make_unique<Running>();
  running_->text = std::string(text);
  if (!terminal::stderr_is_terminal()) return;
  // Keys typed meanwhile would show in the spinner's line and reach the shell afterwards.
  running_->quiet.emplace();
  const Style style = current_style();
  if (!cursor_control_enabled()) {
    // Nothing animates without cursor movement: the line is shown once.
    output::write(block::bar(style) + "\n" + spinner_line(0, running_->text, style) + "\n");
    terminal::set_interrupt_text(closing_block(running_->text, Glyph::step_cancel, Color::red));
    return;
  }
  running_->cursor_restore.emplace();
  output::write("\x1b[?25l");
  show(live_text(0, running_->text, style), running_->text);
  running_->ticker =
      std::jthread([r = running_.get()](std::stop_token stop) { r->tick_loop(stop); });
}

void Spinner::set_text(std::string_view text) {
  if (!running_) return;
  std::lock_guard lock(running_->mutex);
  running_->text = std::string(text);
}

void Spinner::stop(std::string_view message) {
  if (!running_) return;
  finish(message.empty() ? std::string()
                         : closing_block(message, Glyph::step_submit, Color::green));
}

void Spinner::error(std::string_view message) {
  if (!running_) return;
  finish(closing_block(message, Glyph::error, Color::red));
}

void Spinner::finish(const std::string& block) {
  const bool animated = running_->ticker.joinable();
  if (animated) {
    running_->ticker.request_stop();
    running_->ticker.join();  // no tick sets the Ctrl-C text after this
  }
  terminal::set_interrupt_text({});
  if (animated)
    output::end_live(block + "\x1b[?25h");
  else
    output::write(block);
  running_.reset();
}

}  // namespace prompt
