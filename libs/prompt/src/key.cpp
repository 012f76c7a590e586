#include "key.hpp"

#include <optional>
#include <string_view>

#include "terminal.hpp"

namespace prompt::key {
namespace {

// Over a slow link the bytes of one sequence can arrive far apart; half a second is what line
// editors commonly wait before they take Esc for a key of its own.
constexpr int escape_wait_ms = 500;

constexpr std::string_view paste_end = "\x1b[201~";

Key of(Code code) {
  return Key{code, {}};
}

// Final byte (and first numeric parameter) of a CSI or SS3 sequence to a key.
Key from_sequence(unsigned char final_byte, int param) {
  switch (final_byte) {
    case 'A':
      return of(Code::up);
    case 'B':
      return of(Code::down);
    case 'C':
      return of(Code::right);
    case 'D':
      return of(Code::left);
    case 'H':
      return of(Code::home);
    case 'F':
      return of(Code::end);
    case '~':
      if (param == 1 || param == 7) return of(Code::home);
      if (param == 4 || param == 8) return of(Code::end);
      if (param == 3) return of(Code::del);
      if (param == 5) return of(Code::page_up);
      if (param == 6) return of(Code::page_down);
      return of(Code::other);
    default:
      return of(Code::other);
  }
}

// A byte read while decoding one key that turned out to start the next one.
std::optional<unsigned char> held_byte;

// The next byte: the held one first, else one read from standard input.
terminal::ReadStatus next_byte(unsigned char& byte, int timeout_ms, terminal::Wake wake) {
  if (held_byte) {
    byte = *held_byte;
    held_byte.reset();
    return terminal::ReadStatus::byte;
  }
  return terminal::read_byte(byte, timeout_ms, wake);
}

// A byte that belongs to the key being read: news of a resize waits for the next key.
bool read_more(unsigned char& byte, int timeout_ms) {
  return next_byte(byte, timeout_ms, terminal::Wake::ignore) == terminal::ReadStatus::byte;
}

// The text between the paste markers, up to the end marker or the end of input.
Key read_paste() {
  Key key{Code::paste, {}};
  unsigned char byte = 0;
  while (read_more(byte, -1)) {
    key.text.push_back(static_cast<char>(byte));
    if (key.text.ends_with(paste_end)) {
      key.text.resize(key.text.size() - paste_end.size());
      break;
    }
  }
  return key;
}

// The rest of a CSI or SS3 sequence after its introducer.
Key read_sequence() {
  int param = 0;
  bool first_param = true;
  for (;;) {
    unsigned char byte = 0;
    if (!read_more(byte, escape_wait_ms)) return of(Code::other);
    if (byte >= '0' && byte <= '9') {
      if (first_param) param = param * 10 + (byte - '0');
    } else if (byte == ';') {
      first_param = false;
    } else if (byte >= 0x40 && byte <= 0x7e) {
      if (byte == '~' && param == 200) return read_paste();
      return from_sequence(byte, param);
    }
  }
}

// What a UTF-8 lead byte needs: how many continuation bytes follow (0: the byte leads none)
// and the range the first of them must lie in, so that no overlong form, surrogate or code
// point past U+10FFFF passes.
struct Lead {
  int more;
  unsigned char low;
  unsigned char high;
};

Lead lead_of(unsigned char byte) {
  if (byte >= 0xc2 && byte <= 0xdf) return {1, 0x80, 0xbf};
  if (byte == 0xe0) return {2, 0xa0, 0xbf};
  if (byte == 0xed) return {2, 0x80, 0x9f};
  if (byte >= 0xe1 && byte <= 0xef) return {2, 0x80, 0xbf};
  if (byte == 0xf0) return {3, 0x90, 0xbf};
  if (byte >= 0xf1 && byte <= 0xf3) return {3, 0x80, 0xbf};
  if (byte == 0xf4) return {3, 0x80, 0x8f};
  return {0, 0, 0};
}

// A character from its first byte. A byte that cannot be part of it is not lost with the bad
// start: it is held to begin the next key.
Key read_character(unsigned char first) {
  Key key{Code::character, std::string(1, static_cast<char>(first))};
  if (first < 0x80) return key;
  const Lead lead = lead_of(first);
  if (lead.more == 0) return of(Code::other);
  for (int i = 0; i < lead.more; ++i) {
    unsigned char byte = 0;
    if (!read_more(byte, -1)) return of(Code::end_of_input);
    const unsigned char low = i == 0 ? lead.low : 0x80;
    const unsigned char high = i == 0 ? lead.high : 0xbf;
    if (byte < low || byte > high) {
      held_byte = byte;
      return of(Code::other);
    }
    key.text.push_back(static_cast<char>(byte));
  }
  return key;
}

// The key a byte other than Esc starts.
Key from_byte(unsigned char byte) {
  switch (byte) {
    case '\r':
    case '\n':
      return of(Code::enter);
    case 0x03:
      return of(Code::interrupt);
    case 0x7f:
    case 0x08:
      return of(Code::backspace);
    case 0x01:
      return of(Code::home);
    case 0x05:
      return of(Code::end);
    case 0x15:
      return of(Code::kill_line);
    default:
      break;
  }
  if (byte < 0x20) return of(Code::other);
  return read_character(byte);
}

}  // namespace

Key read() {
  unsigned char byte = 0;
  const terminal::ReadStatus status = next_byte(byte, -1, terminal::Wake::report);
  if (status == terminal::ReadStatus::redraw) return of(Code::redraw);
  if (status != terminal::ReadStatus::byte) return of(Code::end_of_input);
  // Esc soon followed by a byte that starts no sequence is how terminals send Alt and a key;
  // no prompt has a use for Alt, so the key counts alone.
  while (byte == 0x1b) {
    if (!read_more(byte, escape_wait_ms)) return of(Code::escape);
    if (byte == '[' || byte == 'O') return read_sequence();
  }
  return from_byte(byte);
}

void drain_sequence() {
  unsigned char byte = 0;
  if (read_more(byte, escape_wait_ms) && (byte == '[' || byte == 'O')) read_sequence();
}

}  // namespace prompt::key
