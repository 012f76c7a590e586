// Standard input as an MSYS or Cygwin terminal hands it to a Windows program: a named pipe.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>
#include <prompt/input.hpp>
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

}  // namespace
}  // namespace prompt
