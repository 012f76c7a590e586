// Standard input as an MSYS or Cygwin terminal hands it to a Windows program: a named pipe.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <prompt/input.hpp>
#include <prompt/select.hpp>
#include <prompt/terminal.hpp>

namespace prompt {
namespace {

// A pipe of the given name whose reading end is standard input while this lives; what is
// written to `feed` arrives there.
class PipeInput {
 public:
  explicit PipeInput(const std::wstring& name) {
    const std::wstring path = L"\\\\.\\pipe\\" + name;
    feed = ::CreateNamedPipeW(path.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                              4096, 4096, 0, nullptr);
    reader_ = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    saved_ = ::GetStdHandle(STD_INPUT_HANDLE);
    ::SetStdHandle(STD_INPUT_HANDLE, reader_);
  }
  ~PipeInput() {
    ::SetStdHandle(STD_INPUT_HANDLE, saved_);
    ::CloseHandle(reader_);
    ::CloseHandle(feed);
  }
  PipeInput(const PipeInput&) = delete;
  PipeInput& operator=(const PipeInput&) = delete;

  bool opened() const { return feed != INVALID_HANDLE_VALUE && reader_ != INVALID_HANDLE_VALUE; }

  void write(std::string_view bytes) const {
    DWORD written = 0;
    ::WriteFile(feed, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }

  HANDLE feed = INVALID_HANDLE_VALUE;

 private:
  HANDLE reader_ = INVALID_HANDLE_VALUE;
  HANDLE saved_ = nullptr;
};

TEST(WindowsTerminal, CountsOnlyATerminalsPipeAsATerminal) {
  struct Case {
    const wchar_t* name;
    bool terminal;
  };
  const Case cases[] = {
      {L"msys-1888ae32e00d56aa-pty0-from-master", true},
      {L"cygwin-e022582115c10879-pty3-from-master", true},
      {L"fennowick-ordinary-pipe", false},
  };
  for (const Case& c : cases) {
    const PipeInput input(c.name);
    ASSERT_TRUE(input.opened());
    EXPECT_EQ(terminal::stdin_is_terminal(), c.terminal);
  }
}

TEST(WindowsTerminal, PromptsOnATerminalsPipeLineByLine) {
  // Such a terminal edits and echoes the line itself and hands over whole lines: the prompt
  // reads one instead of keys.
  const PipeInput input(L"msys-1888ae32e00d56aa-pty1-from-master");
  ASSERT_TRUE(input.opened());
  input.write("caf\xc3\xa9 au lait\r\n");
  EXPECT_EQ(prompt::input("What is it called?", "name"), "caf\xc3\xa9 au lait");
}

// The console's input buffer as standard input while this lives (a console of its own when the
// process has none); key records written to it are what a user's keys would give.
class ConsoleInput {
 public:
  ConsoleInput() {
    open();
    if (handle_ == INVALID_HANDLE_VALUE && ::AllocConsole()) open();
    saved_ = ::GetStdHandle(STD_INPUT_HANDLE);
    if (handle_ == INVALID_HANDLE_VALUE) return;
    ::SetStdHandle(STD_INPUT_HANDLE, handle_);
    ::FlushConsoleInputBuffer(handle_);
  }
  ~ConsoleInput() {
    ::SetStdHandle(STD_INPUT_HANDLE, saved_);
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;

  bool opened() const {
    DWORD mode = 0;
    return handle_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle_, &mode);
  }

  /// Writes one key record: pressed (`down`) or let go.
  void key(WORD code, wchar_t character, bool down, DWORD state = 0) const {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    key.bKeyDown = down;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = code;
    key.uChar.UnicodeChar = character;
    key.dwControlKeyState = state;
    DWORD written = 0;
    ::WriteConsoleInputW(handle_, &record, 1, &written);
  }

  /// A key pressed and let go.
  void press(WORD code, wchar_t character, DWORD state = 0) const {
    key(code, character, true, state);
    key(code, character, false, state);
  }

  /// Alt held while the keypad's keys `codes` are pressed (as they report themselves without Num
  /// Lock, or with it), then let go carrying `character`, as a console reports Alt+Numpad.
  void alt_numpad(std::initializer_list<WORD> codes, wchar_t character) const {
    key(VK_MENU, 0, true, LEFT_ALT_PRESSED);
    for (const WORD code : codes)
      press(code, 0, LEFT_ALT_PRESSED | NUMLOCK_ON);
    key(VK_MENU, character, false, NUMLOCK_ON);
  }

 private:
  void open() {
    handle_ = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  HANDLE saved_ = nullptr;
};

TEST(WindowsTerminal, TakesTheCharacterAltNumpadGivesWhenAltIsLetGo) {
  const ConsoleInput input;
  if (!input.opened()) GTEST_SKIP() << "no console to write keys to";
  input.press('A', L'a');
  input.alt_numpad({VK_NUMPAD0, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD3}, L'\u00e9');  // é
  input.alt_numpad({VK_INSERT, VK_DOWN, VK_LEFT, VK_UP}, L'\u00f8');  // 0 2 4 8 without Num Lock
  input.press('B', L'b');
  input.press(VK_RETURN, L'\r');
  EXPECT_EQ(prompt::input("What is it called?"),
            "a\xc3\xa9\xc3\xb8"
            "b");
}

TEST(WindowsTerminal, KeypadKeysUnderAltMoveNoList) {
  const ConsoleInput input;
  if (!input.opened()) GTEST_SKIP() << "no console to write keys to";
  // Alt and keypad 2 (Down without Num Lock) gives a character of code 2, no move.
  input.alt_numpad({VK_DOWN}, L'\x02');
  input.press(VK_RETURN, L'\r');
  const std::vector<Item> items = {{"a", "A", ""}, {"b", "B", ""}};
  EXPECT_EQ(prompt::select("Which?", items), "a");
}

TEST(WindowsTerminal, ListsTakeThePageKeys) {
  const ConsoleInput input;
  if (!input.opened()) GTEST_SKIP() << "no console to write keys to";
  input.press(VK_NEXT, 0, ENHANCED_KEY);
  input.press(VK_PRIOR, 0, ENHANCED_KEY);
  input.press(VK_NEXT, 0, ENHANCED_KEY);
  input.press(VK_RETURN, L'\r');
  const std::vector<Item> items = {{"a", "A", ""}, {"b", "B", ""}, {"c", "C", ""}};
  EXPECT_EQ(prompt::select("Which?", items), "c");
}

}  // namespace
}  // namespace prompt
