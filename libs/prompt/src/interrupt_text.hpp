#pragma once

// The text a handler writes when Ctrl-C ends the program, set from ordinary code. Two slots, so
// the handler always finds a whole text while the other one is rewritten; nothing allocates.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace prompt::terminal {

class InterruptText {
 public:
  static constexpr std::size_t limit = 4096;

  /// Replaces the text (empty: none); longer text is cut at `limit` bytes.
  void set(std::string_view bytes) {
    if (bytes.empty()) {
      slot_ = -1;
      return;
    }
    const int next = slot_ == 0 ? 1 : 0;
    const std::size_t size = std::min(bytes.size(), limit);
    std::memcpy(text_[next], bytes.data(), size);
    size_[next] = size;
    slot_ = next;
  }

  /// The current text, empty when there is none; safe in a signal handler.
  std::string_view get() const {
    const int slot = slot_;
    if (slot < 0) return {};
    return {text_[slot], size_[slot]};
  }

 private:
  char text_[2][limit]{};
  std::size_t size_[2]{};
  std::atomic<int> slot_{-1};
};

}  // namespace prompt::terminal
