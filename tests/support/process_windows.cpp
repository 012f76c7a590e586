#include <windows.h>

#include <stdexcept>
#include <thread>

#include "platform/wide.hpp"
#include "support/process.hpp"

namespace fennowick::test {
namespace {

using platform::wide::from_utf8;

// Closes a handle at scope exit.
struct Handle {
  HANDLE value = nullptr;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }
  void close() {
    if (value != nullptr) ::CloseHandle(value);
    value = nullptr;
  }
};

// A pipe whose end `parent_end` stays in this process and is not inherited.
void make_pipe(Handle& read_end, Handle& write_end, const Handle& parent_end) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  if (!::CreatePipe(&read_end.value, &write_end.value, &inherited, 0) ||
      !::SetHandleInformation(parent_end.value, HANDLE_FLAG_INHERIT, 0)) {
    throw std::runtime_error("pipe failed");
  }
}

// `argument` as the C run-time reads it back from a command line: quoted, with the
// backslashes before a quote doubled.
std::wstring quoted(const std::string& argument) {
  const std::wstring text = from_utf8(argument);
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : text) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(2 * backslashes, L'\\');
  out.push_back(L'"');
  return out;
}

// Reads `from` to its end into `into`.
void drain(HANDLE from, std::string& into) {
  char buffer[65536];
  DWORD count = 0;
  while (::ReadFile(from, buffer, sizeof buffer, &count, nullptr) && count > 0)
    into.append(buffer, count);
}

}  // namespace

RunResult run_process(const std::vector<std::string>& argv, const RunOptions& options) {
  Handle in_read, in_write, out_read, out_write, err_read, err_write;
  make_pipe(in_read, in_write, in_write);
  make_pipe(out_read, out_write, out_read);
  make_pipe(err_read, err_write, err_read);
  std::wstring command;
  for (const auto& argument : argv)
    command += (command.empty() ? L"" : L" ") + quoted(argument);
  std::wstring environment;
  for (const auto& entry : child_environment(options))
    environment += from_utf8(entry) + L'\0';
  environment += L'\0';
  // A cross build names the program by its Unix path, which wine finds on the drive of this
  // process's current folder (scripts/windows/test.sh runs the tests from the build folder).
  const std::wstring program =
      std::filesystem::path(from_utf8(argv.at(0))).make_preferred().wstring();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read.value;
  startup.hStdOutput = out_write.value;
  startup.hStdError = err_write.value;
  PROCESS_INFORMATION process{};
  // Without a console of its own, a detached child reads no width from the caller's.
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (options.detached ? DETACHED_PROCESS : 0);
  if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, flags,
                        environment.data(), options.cwd.empty() ? nullptr : options.cwd.c_str(),
                        &startup, &process)) {
    throw std::runtime_error("cannot start " + argv.at(0));
  }
  Handle child, thread;
  child.value = process.hProcess;
  thread.value = process.hThread;
  in_read.close();
  out_write.close();
  err_write.close();
  RunResult result;
  std::thread err_reader([&] { drain(err_read.value, result.err); });
  std::thread input_writer([&] {
    DWORD written = 0;
    for (std::size_t at = 0; at < options.input.size(); at += written) {
      const auto size = static_cast<DWORD>(options.input.size() - at);
      if (!::WriteFile(in_write.value, options.input.data() + at, size, &written, nullptr)) break;
    }
    in_write.close();
  });
  drain(out_read.value, result.out);
  err_reader.join();
  input_writer.join();
  ::WaitForSingleObject(child.value, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(child.value, &status);
  result.status = static_cast<int>(status);
  return result;
}

}  // namespace fennowick::test
