// Text at the Windows API's boundary: the program's strings are UTF-8, the system's UTF-16.
// Used only by the *_windows.cpp files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace fennowick::platform::wide {

/// `text` (UTF-8) as UTF-16; invalid bytes become U+FFFD.
std::wstring from_utf8(std::string_view text);

/// `text` (UTF-16) as UTF-8; unpaired surrogates become U+FFFD.
std::string to_utf8(std::wstring_view text);

/// `p` as the API takes a path of any length: absolute, with "." and ".." resolved and every
/// "/" a "\", behind the "\\?\" prefix ("\\?\UNC\" for a share), under which the system takes
/// the path as it is. A path with the prefix already is left as it is.
std::wstring api_path(const std::filesystem::path& p);

/// The error category of Windows error codes (GetLastError), whose messages are the system's
/// own texts in UTF-8 and whose conditions compare equal to the std::errc they stand for.
const std::error_category& windows_category();

/// The thread's last Windows error as an error code of `windows_category()`.
std::error_code last_error();

}  // namespace fennowick::platform::wide
