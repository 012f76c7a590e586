#include "output.hpp"

#include <mutex>

#include "terminal.hpp"

namespace prompt::output {
namespace {

constexpr std::string_view clear_line = "\r\x1b[2K";

struct Screen {
  std::mutex mutex;
  std::string live;
  bool has_live = false;
};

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
  out.reserve(clear_line.size() + block.size() + s.live.size());
  out.append(clear_line).append(block).append(s.live);
  terminal::write_stderr(out);
}

void set_live(std::string line) {
  Screen& s = screen();
  std::lock_guard lock(s.mutex);
  std::string out;
  out.reserve(clear_line.size() + line.size());
  out.append(clear_line).append(line);
  terminal::write_stderr(out);
  s.live = std::move(line);
  s.has_live = true;
}

void end_live(std::string_view block) {
  Screen& s = screen();
  std::lock_guard lock(s.mutex);
  std::string out;
  if (s.has_live) out.append(clear_line);
  out.append(block);
  terminal::write_stderr(out);
  s.live.clear();
  s.has_live = false;
}

}  // namespace prompt::output
