#include "key.hpp"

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
      return of(Code::other);
    default:
      return of(Code::other);
  }
}

// A byte that belongs to the sequence being read: news of a resize waits for the next key.
bool read_more(unsigned char& byte, int timeout_ms) {
  return terminal::read_byte(byte, timeout_ms, terminal::Wake::ignore) ==
         terminal::ReadStatus::byte;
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

Key read_escape() {
  unsigned char byte = 0;
  if (!read_more(byte, escape_wait_ms)) return of(Code::escape);
  if (byte != '[' && byte != 'O') return of(Code::other);
  return read_sequence();
}

// Continuation bytes that follow a UTF-8 lead byte.
int continuation_count(unsigned char lead) {
  if ((lead & 0xe0) == 0xc0) return 1;
  if ((lead & 0xf0) == 0xe0) return 2;
  if ((lead & 0xf8) == 0xf0) return 3;
  return -1;
}

Key read_character(unsigned char lead) {
  Key key{Code::character, std::string(1, static_cast<char>(lead))};
  if (lead < 0x80) return key;
  int more = continuation_count(lead);
  if (more < 0) return of(Code::other);
  for (int i = 0; i < more; ++i) {
    unsigned char byte = 0;
    if (!read_more(byte, -1)) return of(Code::end_of_input);
    if ((byte & 0xc0) != 0x80) return of(Code::other);
    key.text.push_back(static_cast<char>(byte));
  }
  return key;
}

}  // namespace

Key read() {
  unsigned char byte = 0;
  const terminal::ReadStatus status = terminal::read_byte(byte, -1);
  if (status == terminal::ReadStatus::redraw) return of(Code::redraw);
  if (status != terminal::ReadStatus::byte) return of(Code::end_of_input);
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
    case 0x1b:
      return read_escape();
    default:
      break;
  }
  if (byte < 0x20) return of(Code::other);
  return read_character(byte);
}

void drain_sequence() {
  unsigned char byte = 0;
  if (read_more(byte, escape_wait_ms) && (byte == '[' || byte == 'O')) read_sequence();
}

}  // namespace prompt::key
