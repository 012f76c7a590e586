#include <windows.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

#include <prompt/error.hpp>
#include <prompt/terminal.hpp>

#include "interrupt_text.hpp"
#include "terminal.hpp"

namespace prompt::terminal {
namespace {

constexpr char cursor_show[] = "\x1b[?25h";

// What the console control handler undoes; it runs on a thread of its own.
struct State {
  DWORD saved_mode = 0;  // the input mode before the kit changed it
  std::atomic<bool> mode_set{false};
  std::atomic<bool> cursor_hidden{false};
  std::atomic<bool> line_interrupted{false};
  std::atomic<bool> resized{false};
  // While a RawMode lives, Ctrl-C is a key: the handler leaves it here for read_byte, which
  // `key_event` wakes.
  std::atomic<bool> raw{false};
  std::atomic<bool> interrupt_key{false};
  HANDLE key_event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  InterruptText interrupt_text;
  // Bytes of a key already translated, waiting to be read one by one.
  std::deque<unsigned char> pending;
  wchar_t high_surrogate = 0;
  HANDLE line_event = nullptr;  // set by the handler to end a LineReader's wait
};

State& state() {
  static State instance;
  return instance;
}

HANDLE input() {
  return ::GetStdHandle(STD_INPUT_HANDLE);
}

HANDLE error_output() {
  return ::GetStdHandle(STD_ERROR_HANDLE);
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

// A console, or the pipe an MSYS or Cygwin terminal (mintty) gives a program in place of one.
bool is_terminal(HANDLE handle) {
  if (is_console(handle)) return true;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
  if (::GetFileType(handle) != FILE_TYPE_PIPE) return false;
  // The name is a counted UTF-16 string after its length.
  alignas(FILE_NAME_INFO) char buffer[sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(wchar_t)];
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer);
  if (!::GetFileInformationByHandleEx(handle, FileNameInfo, info, sizeof buffer)) return false;
  // The names are ASCII: a wider character cannot be part of one.
  std::string name;
  for (std::size_t i = 0; i < info->FileNameLength / sizeof(wchar_t); ++i)
    name.push_back(info->FileName[i] < 0x80 ? static_cast<char>(info->FileName[i]) : '?');
  return is_pty_pipe_name(name);
}

// A console shows text in its output code page, which the kit does not own: the text goes to
// it as UTF-16 instead.
bool put_console(HANDLE out, const char* bytes, std::size_t size) {
  DWORD mode = 0;
  if (!::GetConsoleMode(out, &mode)) return false;
  std::wstring units;
  while (size > 0) {
    // Pieces end on a character's boundary, so none is cut in two.
    std::size_t chunk = std::min<std::size_t>(size, 1u << 16);
    while (chunk < size && chunk > 1 && (static_cast<unsigned char>(bytes[chunk]) & 0xc0) == 0x80)
      --chunk;
    units.resize(chunk);
    const int count = ::MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(chunk),
                                            units.data(), static_cast<int>(chunk));
    DWORD written = 0;
    if (count <= 0 ||
        !::WriteConsoleW(out, units.data(), static_cast<DWORD>(count), &written, nullptr))
      return true;
    bytes += chunk;
    size -= chunk;
  }
  return true;
}

void put(const char* bytes, std::size_t size) {
  const HANDLE out = error_output();
  if (put_console(out, bytes, size)) return;
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
    if (!::WriteFile(out, bytes, chunk, &written, nullptr) || written == 0) return;
    bytes += written;
    size -= written;
  }
}

template <std::size_t N>
void put(const char (&text)[N]) {
  put(text, N - 1);
}

// A console shows the kit's escape sequences only with virtual-terminal processing on.
void enable_escapes() {
  static std::once_flag once;
  std::call_once(once, [] {
    const HANDLE out = error_output();
    DWORD mode = 0;
    if (::GetConsoleMode(out, &mode))
      ::SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  });
}

void undo() {
  State& s = state();
  if (s.cursor_hidden) put(cursor_show);
  if (s.mode_set) ::SetConsoleMode(input(), s.saved_mode);
}

// Ctrl-C, Ctrl-Break and closing the window: the terminal comes back as the kit found it
// before the default action ends the program.
BOOL WINAPI on_control(DWORD event) {
  State& s = state();
  // Some consoles (wine's among them) report Ctrl-C as this event even when the input mode
  // asks for it as a key; in a prompt it is the key, as on a terminal in raw mode.
  if (event == CTRL_C_EVENT && s.raw) {
    s.interrupt_key = true;
    ::SetEvent(s.key_event);
    return TRUE;
  }
  if (event == CTRL_C_EVENT && s.line_event != nullptr) {
    s.line_interrupted = true;
    ::SetEvent(s.line_event);
    return TRUE;
  }
  const std::string_view text = s.interrupt_text.get();
  if (event == CTRL_C_EVENT && !text.empty()) put(text.data(), text.size());
  undo();
  return FALSE;
}

std::atomic<int> handler_users{0};

void acquire_handler() {
  if (handler_users.fetch_add(1) == 0) ::SetConsoleCtrlHandler(on_control, TRUE);
}

void release_handler() {
  if (handler_users.fetch_sub(1) == 1) ::SetConsoleCtrlHandler(on_control, FALSE);
}

void set_mode(DWORD saved, DWORD mode) {
  State& s = state();
  s.saved_mode = saved;
  acquire_handler();
  s.mode_set = true;
  ::SetConsoleMode(input(), mode);
}

void reset_mode() {
  State& s = state();
  if (s.mode_set.exchange(false)) ::SetConsoleMode(input(), s.saved_mode);
  release_handler();
}

bool screen(CONSOLE_SCREEN_BUFFER_INFO& info) {
  const HANDLE console =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  const bool known = ::GetConsoleScreenBufferInfo(console, &info) != 0;
  ::CloseHandle(console);
  return known;
}

void queue(std::string_view bytes) {
  for (const char c : bytes)
    state().pending.push_back(static_cast<unsigned char>(c));
}

// One UTF-16 unit of a typed character, as UTF-8 once the character is whole.
void queue_unit(wchar_t unit) {
  State& s = state();
  if (unit >= 0xD800 && unit < 0xDC00) {
    s.high_surrogate = unit;
    return;
  }
  wchar_t units[2] = {unit, 0};
  int count = 1;
  if (unit >= 0xDC00 && unit < 0xE000 && s.high_surrogate != 0) {
    units[0] = s.high_surrogate;
    units[1] = unit;
    count = 2;
  }
  s.high_surrogate = 0;
  char bytes[8];
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, units, count, bytes, sizeof bytes, nullptr, nullptr);
  if (size > 0) queue({bytes, static_cast<std::size_t>(size)});
}

// Whether the record is a key of the numeric keypad pressed with the left Alt held: a digit
// of a character typed by its code (Alt+Numpad), which comes when Alt is let go. Without Num
// Lock those keys report themselves as arrows and the like; the keys of the same name off the
// keypad are marked enhanced.
bool composes(const KEY_EVENT_RECORD& key) {
  if (!(key.dwControlKeyState & LEFT_ALT_PRESSED) || (key.dwControlKeyState & ENHANCED_KEY))
    return false;
  switch (key.wVirtualKeyCode) {
    case VK_INSERT:
    case VK_END:
    case VK_DOWN:
    case VK_NEXT:
    case VK_LEFT:
    case VK_CLEAR:
    case VK_RIGHT:
    case VK_HOME:
    case VK_UP:
    case VK_PRIOR:
      return true;
    default:
      return key.wVirtualKeyCode >= VK_NUMPAD0 && key.wVirtualKeyCode <= VK_NUMPAD9;
  }
}

// A key press as the bytes a VT terminal sends for it: the console reports keys as events
// (and ignores virtual-terminal input under some hosts), the kit reads bytes. Releases are no
// keys, except Alt's release carrying a character: that is how a character typed with
// Alt+Numpad, and some pasted ones, arrive.
void queue_key(const KEY_EVENT_RECORD& key) {
  if (!key.bKeyDown && (key.wVirtualKeyCode != VK_MENU || key.uChar.UnicodeChar == 0)) return;
  if (composes(key)) return;
  const char* sequence = nullptr;
  switch (key.wVirtualKeyCode) {
    case VK_UP:
      sequence = "\x1b[A";
      break;
    case VK_DOWN:
      sequence = "\x1b[B";
      break;
    case VK_RIGHT:
      sequence = "\x1b[C";
      break;
    case VK_LEFT:
      sequence = "\x1b[D";
      break;
    case VK_HOME:
      sequence = "\x1b[H";
      break;
    case VK_END:
      sequence = "\x1b[F";
      break;
    case VK_PRIOR:
      sequence = "\x1b[5~";
      break;
    case VK_NEXT:
      sequence = "\x1b[6~";
      break;
    case VK_DELETE:
      sequence = "\x1b[3~";
      break;
    case VK_ESCAPE:  // some consoles give it no character
      sequence = "\x1b";
      break;
    default:
      break;
  }
  for (WORD i = 0; i < std::max<WORD>(key.wRepeatCount, 1); ++i) {
    if (sequence != nullptr) {
      queue(sequence);
    } else if (key.uChar.UnicodeChar != 0) {
      queue_unit(key.uChar.UnicodeChar);
    }
  }
}

// Waits for input on a pipe or file, which cannot be waited on as a console can.
ReadStatus read_plain(unsigned char& out, int timeout_ms) {
  const HANDLE in = input();
  if (timeout_ms >= 0 && ::GetFileType(in) == FILE_TYPE_PIPE) {
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
    for (;;) {
      DWORD available = 0;
      if (!::PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr)) return ReadStatus::end;
      if (available > 0) break;
      if (::GetTickCount64() >= deadline) return ReadStatus::timeout;
      ::Sleep(10);
    }
  }
  DWORD got = 0;
  if (!::ReadFile(in, &out, 1, &got, nullptr) || got == 0) return ReadStatus::end;
  return ReadStatus::byte;
}

}  // namespace

bool stdin_is_terminal() {
  return is_terminal(input());
}

bool stderr_is_terminal() {
  return is_terminal(error_output());
}

bool stdout_is_terminal() {
  return is_terminal(::GetStdHandle(STD_OUTPUT_HANDLE));
}

bool stdin_takes_keys() {
  return is_console(input());
}

std::size_t columns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  return screen(info) && info.dwSize.X > 0 ? static_cast<std::size_t>(info.dwSize.X) : 0;
}

std::size_t rows() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!screen(info)) return 0;
  const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
  return height > 0 ? static_cast<std::size_t>(height) : 0;
}

void write_stderr(std::string_view bytes) {
  enable_escapes();
  put(bytes.data(), bytes.size());
}

ReadStatus read_byte(unsigned char& out, int timeout_ms, Wake wake_mode) {
  State& s = state();
  if (!is_console(input())) return read_plain(out, timeout_ms);
  const ULONGLONG start = ::GetTickCount64();
  for (;;) {
    if (s.interrupt_key.exchange(false)) {
      out = 0x03;
      return ReadStatus::byte;
    }
    if (!s.pending.empty()) {
      out = s.pending.front();
      s.pending.pop_front();
      return ReadStatus::byte;
    }
    if (wake_mode == Wake::report && s.mode_set && s.resized.exchange(false))
      return ReadStatus::redraw;
    DWORD wait = INFINITE;
    if (timeout_ms >= 0) {
      const ULONGLONG spent = ::GetTickCount64() - start;
      if (spent >= static_cast<ULONGLONG>(timeout_ms)) return ReadStatus::timeout;
      wait = static_cast<DWORD>(static_cast<ULONGLONG>(timeout_ms) - spent);
    }
    const HANDLE waits[2] = {s.key_event, input()};
    const DWORD ready = ::WaitForMultipleObjects(2, waits, FALSE, wait);
    if (ready == WAIT_TIMEOUT) return ReadStatus::timeout;
    if (ready == WAIT_OBJECT_0) continue;
    if (ready != WAIT_OBJECT_0 + 1) return ReadStatus::end;
    INPUT_RECORD record{};
    DWORD count = 0;
    if (!::ReadConsoleInputW(input(), &record, 1, &count)) return ReadStatus::end;
    if (count == 0) continue;
    if (record.EventType == KEY_EVENT) queue_key(record.Event.KeyEvent);
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) s.resized = true;
  }
}

std::uint64_t stop_count() {
  return 0;  // a Windows console program cannot be stopped and continued
}

RawMode::RawMode() {
  DWORD saved = 0;
  if (!::GetConsoleMode(input(), &saved))
    throw Error("cannot prompt: standard input is not a terminal");
  // No echo, no line editing, Ctrl-C as a key; size changes reported as events.
  const DWORD raw =
      (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT |
                                   ENABLE_VIRTUAL_TERMINAL_INPUT)) |
      ENABLE_WINDOW_INPUT;
  State& s = state();
  s.interrupt_key = false;
  s.raw = true;
  set_mode(saved, raw);
  s.resized = false;  // news from before this prompt is stale
  enable_escapes();
}

RawMode::~RawMode() {
  // Keys typed ahead stay queued for whatever reads next.
  state().raw = false;
  reset_mode();
}

QuietInput::QuietInput() {
  DWORD saved = 0;
  if (!::GetConsoleMode(input(), &saved)) return;
  set_mode(saved, saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT));
  active_ = true;
}

QuietInput::~QuietInput() {
  if (!active_) return;
  ::FlushConsoleInputBuffer(input());
  state().pending.clear();
  reset_mode();
}

CursorRestore::CursorRestore() {
  acquire_handler();
  state().cursor_hidden = true;
}

CursorRestore::~CursorRestore() {
  state().cursor_hidden = false;
  release_handler();
}

void set_interrupt_text(std::string_view bytes) {
  state().interrupt_text.set(bytes);
}

LineReader::LineReader() {
  State& s = state();
  s.line_interrupted = false;
  s.line_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  acquire_handler();
}

LineReader::~LineReader() {
  State& s = state();
  release_handler();
  const HANDLE event = s.line_event;
  s.line_event = nullptr;
  if (event != nullptr) ::CloseHandle(event);
}

LineStatus LineReader::read(std::string& out) {
  State& s = state();
  out.clear();
  if (!is_console(input())) {
    for (;;) {
      unsigned char c = 0;
      if (read_plain(c, -1) != ReadStatus::byte) return LineStatus::end;
      if (c == '\n') return LineStatus::line;
      if (c != '\r') out.push_back(static_cast<char>(c));
    }
  }
  std::wstring line;
  for (;;) {
    const HANDLE waits[2] = {s.line_event, input()};
    const DWORD ready = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (s.line_interrupted.exchange(false)) {
      ::ResetEvent(s.line_event);
      return LineStatus::interrupted;
    }
    if (ready != WAIT_OBJECT_0 + 1) return LineStatus::end;
    wchar_t buffer[256];
    DWORD got = 0;
    if (!::ReadConsoleW(input(), buffer, 256, &got, nullptr)) return LineStatus::end;
    if (s.line_interrupted.exchange(false)) {
      ::ResetEvent(s.line_event);
      return LineStatus::interrupted;
    }
    if (got == 0) return LineStatus::end;
    line.append(buffer, got);
    if (const std::size_t end = line.find(L'\n'); end != std::wstring::npos) {
      line.resize(end);
      if (!line.empty() && line.back() == L'\r') line.pop_back();
      const int size = ::WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                             nullptr, 0, nullptr, nullptr);
      out.resize(static_cast<std::size_t>(size));
      ::WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), out.data(),
                            size, nullptr, nullptr);
      return LineStatus::line;
    }
  }
}

}  // namespace prompt::terminal
