#include "output.hpp"

#include <mutex>

#include "screen_rows.hpp"
#include "terminal.hpp"

namespace prompt::output {
namespace {

struct Screen {
  std::mutex mutex;
  std::string live;
  bool has_live = false;
  std::uint64_t drawn_in = 0;  // terminal::stop_count() when the live text was drawn
};

Screen& screen() {
  static Screen instance;
  return instance;
}

// Erases the live text as the terminal shows it now (a resize may have re-wrapped it); after
// a stop the screen no longer holds it, so only the row the cursor is on is
// cleared.
std::string clear_live(const Screen& s) {
  if (!s.has_live) return {};
  if (s.drawn_in != terminal::stop_count()) return screen_rows::clear_up(0);
  return clear_sequence(s.live);
}

}  // namespace

void write(std::string_view block) {
  Screen& s = screen();
  std::lock_guard lock(s.mutex);
  if (!s.has_live) {
    terminal::write_stderr(block);
    return;
  }
  std::string out = clear_live(s);
  out.append(block).append(s.live);
  s.drawn_in = terminal::stop_count();
  terminal::write_stderr(out);
}

void set_live(std::string text) {
  Screen& s = screen();
  std::lock_guard lock(s.mutex);
  std::string out = clear_live(s);
  out.append(text);
  terminal::write_stderr(out);
  s.live = std::move(text);
  s.has_live = true;
  s.drawn_in = terminal::stop_count();
}

void end_live(std::string_view block) {
  Screen& s = screen();
  std::lock_guard lock(s.mutex);
  std::string out = clear_live(s);
  out.append(block);
  terminal::write_stderr(out);
  s.live.clear();
  s.has_live = false;
}

std::string clear_sequence(std::string_view live) {
  return screen_rows::clear_up(
      screen_rows::above_end(screen_rows::split(live), terminal::columns()));
}

}  // namespace prompt::output
