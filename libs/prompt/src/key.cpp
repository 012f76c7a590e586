#include "key.hpp"

#include "terminal.hpp"

namespace prompt::key {
namespace {

// Bytes of an escape sequence arrive together; a lone Esc is followed by nothing this long.
constexpr int escape_wait_ms = 50;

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

Key read_escape() {
  unsigned char byte = 0;
  if (terminal::read_byte(byte, escape_wait_ms) != terminal::ReadStatus::byte)
    return of(Code::escape);
  if (byte != '[' && byte != 'O') return of(Code::other);
  int param = 0;
  bool first_param = true;
  for (;;) {
    if (terminal::read_byte(byte, escape_wait_ms) != terminal::ReadStatus::byte)
      return of(Code::other);
    if (byte >= '0' && byte <= '9') {
      if (first_param) param = param * 10 + (byte - '0');
    } else if (byte == ';') {
      first_param = false;
    } else if (byte >= 0x40 && byte <= 0x7e) {
      return from_sequence(byte, param);
    }
  }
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
    if (terminal::read_byte(byte, -1) != terminal::ReadStatus::byte) return of(Code::end_of_input);
    if ((byte & 0xc0) != 0x80) return of(Code::other);
    key.text.push_back(static_cast<char>(byte));
  }
  return key;
}

}  // namespace

Key read() {
  unsigned char byte = 0;
  if (terminal::read_byte(byte, -1) != terminal::ReadStatus::byte) return of(Code::end_of_input);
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

}  // namespace prompt::key
