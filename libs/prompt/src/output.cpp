#include "output.hpp"

#include <mutex>

#include "terminal.hpp"

namespace prompt::output {
namespace {

struct Screen {
  std::mutex mutex;
  std::string live;
  std::string clear;  // erases the live text, which may span lines
  bool has_live = false;
};

std::string clear_sequence(std::string_view live) {
  std::string out = "\r\x1b[2K";
  for (char c : live)
    if (c == '\n') out.append("\x1b[A\x1b[2K");
  return out;
}

Screen& screen() {
  static Screen instance;
  return instance;
}

}  // namespace

void write(std::string_view block) {
  Screen& s = screen();
  std::lock_guard lock(s.mutex);
  if (!s.has_live) {
    terminal::write_stderr(block);
    return;
  }
  std::string out;
  out.reserve(s.clear.size() + block.size() + s.live.size());
  out.append(s.clear).append(block).append(s.live);
  terminal::write_stderr(out);
}

void set_live(std::string text) {
  Screen& s = screen();
  std::lock_guard lock(s.mutex);
  std::string out = s.has_live ? s.clear : std::string();
  out.append(text);
  terminal::write_stderr(out);
  s.clear = clear_sequence(text);
  s.live = std::move(text);
  s.has_live = true;
}

void end_live(std::string_view block) {
  Screen& s = screen();
  std::lock_guard lock(s.mutex);
  std::string out = s.has_live ? s.clear : std::string();
  out.append(block);
  terminal::write_stderr(out);
  s.live.clear();
  s.clear.clear();
  s.has_live = false;
}

}  // namespace prompt::output
