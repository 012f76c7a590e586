/*
 * Implements the library's operating-system access on Windows: reading one environment variable
 * and reading a whole file into a string. Text passes between the library's UTF-8 std::string and
 * the wide-character Win32 API through to_utf8 and from_utf8, which size their output with a first
 * call and fill it with a second. A failure to open or read a file becomes a ReadError that joins
 * the path with the system's text for the error code.
 */
#include <windows.h>

#include "dotenv/error.hpp"
#include "system.hpp"

namespace dotenv::detail {
namespace {

// Empty input returns at once because the conversion calls treat a length of zero as invalid. The
// first call only measures and the second writes, so the string has the exact byte count and no
// terminator.
std::string to_utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

// Mirrors to_utf8 in the other direction, measuring the UTF-16 length first and then converting
// into a buffer of that size.
std::wstring from_utf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), length);
  return out;
}

// The system's text for `error`, without its closing full stop and line break.
std::string message(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // Falls back to the bare code, e.g. "Windows error 5", when the system has no text for it.
  if (length == 0 || text == nullptr) return "Windows error " + std::to_string(error);
  std::wstring_view view(text, length);
  while (!view.empty() && (view.back() == L'\n' || view.back() == L'\r' || view.back() == L'.'))
    view.remove_suffix(1);
  // The view points into the system-allocated buffer, so it must be converted before LocalFree
  // releases that buffer.
  std::string out = to_utf8(view);
  ::LocalFree(text);
  return out;
}

[[noreturn]] void fail(const std::filesystem::path& path, DWORD error) {
  // Produces "cannot read '<path>': <text>", the form the tests compare against.
  throw ReadError("cannot read '" + to_utf8(path.native()) + "': " + message(error));
}

}  // namespace

std::optional<std::string> environment_variable(const std::string& name) {
  const std::wstring wide_name = from_utf8(name);
  // With a zero-sized buffer the call returns the size needed including the terminating null, e.g.
  // 4 for "abc".
  const DWORD needed = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (needed == 0) {
    // A zero return for any other reason is treated as a variable that exists with an empty value.
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(needed, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
  // The second call returns the length without the null, e.g. 3 for "abc", so resize drops the
  // terminator.
  value.resize(length);
  return to_utf8(value);
}

std::string read_file(const std::filesystem::path& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Opening fails for a missing file, and without backup semantics it also fails for a directory.
  if (file == INVALID_HANDLE_VALUE) fail(path, ::GetLastError());
  std::string content;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD error = ::GetLastError();
      ::CloseHandle(file);
      fail(path, error);
    }
    // A successful read of zero bytes marks the end of the file.
    if (got == 0) break;
    content.append(buffer, got);
  }
  ::CloseHandle(file);
  return content;
}

}  // namespace dotenv::detail
