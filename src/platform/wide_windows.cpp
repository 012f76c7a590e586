/*
 * Converts text between the program's UTF-8 and the system's UTF-16, builds the long-path form the
 * API accepts, and gives GetLastError codes a std::error_category. Each conversion calls the
 * system twice: first with no buffer to learn the length, then to fill a string of exactly that
 * length.
 */
#include <windows.h>

#include "platform/wide.hpp"

namespace fennowick::platform::wide {

std::wstring from_utf8(std::string_view text) {
  if (text.empty()) return {};
  // The explicit length, rather than -1, means no terminating null is counted or written. Empty
  // text returned early above, as a zero-length call fails.
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), length);
  return out;
}

std::string to_utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

std::wstring api_path(const std::filesystem::path& p) {
  constexpr std::wstring_view PREFIX = L"\\\\?\\";
  // A device ("\\.\pipe\x") is no file path to lengthen.
  if (std::wstring_view(p.native()).starts_with(PREFIX) ||
      std::wstring_view(p.native()).starts_with(L"\\\\.\\"))
    return p.native();
  // The system makes it absolute: GetFullPathNameW, which also resolves "." and "..".
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(p, ec);
  // If the path cannot be made absolute, it is used as written.
  if (ec) absolute = p;
  std::wstring text = absolute.lexically_normal().make_preferred().native();
  // For example, "\\server\share\a" becomes "\\?\UNC\server\share\a", and "C:\x\..\y" becomes
  // "\\?\C:\y".
  if (std::wstring_view(text).starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + text.substr(2);
  return std::wstring(PREFIX) + text;
}

namespace {

class WindowsCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }

  std::string message(int code) const override {
    wchar_t* text = nullptr;
    // The system allocates the text; it is freed with LocalFree. A code with no text yields
    // "Windows error <code>".
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) return "Windows error " + std::to_string(code);
    std::wstring_view view(text, length);
    // The system's texts end in a full stop and a line break; the program's messages do not.
    while (!view.empty() && (view.back() == L'\n' || view.back() == L'\r' || view.back() == L' ' ||
                             view.back() == L'.'))
      view.remove_suffix(1);
    // For example, "The system cannot find the file specified.\r\n" ends at "specified".
    std::string message = to_utf8(view);
    ::LocalFree(text);
    return message;
  }

  std::error_condition default_error_condition(int code) const noexcept override {
    // The standard library's system category knows which std::errc each code stands for.
    return std::system_category().default_error_condition(code);
  }
};

}  // namespace

const std::error_category& windows_category() {
  // A single instance: error categories compare equal by address.
  static const WindowsCategory category;
  return category;
}

std::error_code last_error() {
  return {static_cast<int>(::GetLastError()), windows_category()};
}

}  // namespace fennowick::platform::wide
