// Open files at the Windows API's boundary: what the *_windows.cpp files share about handles,
// their stamps and the links (reparse points) they stand on. Used only by those files.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/platform.hpp"

namespace fennowick::platform::handles {

/// Closes a handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  /// Where an opening call stores the handle it makes.
  HANDLE* out() { return &handle_; }
  /// Hands the handle over to the caller, who closes it.
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

/// Whether a Windows error says that nothing is there.
bool is_missing(DWORD error);

/// The error of a link Windows refuses for want of the privilege, saying how to get it.
std::error_code missing_link_privilege();

/// The stamp of the open `file`, which needs the right to read its attributes, and into
/// `attributes`, when given, its attributes.
std::error_code stamp_of(HANDLE file, FileStamp& stamp, DWORD* attributes = nullptr);

/// The permission bits the attributes `attributes` stand for: the read-only attribute is all
/// the permission a Windows file carries (every write bit off when it is set, all on when not).
std::filesystem::perms permissions_of(DWORD attributes);

/// The rest of the open `file`'s content, appended to `bytes`.
std::error_code read_all(HANDLE file, std::string& bytes);

/// Writes all of `bytes` to `file`, in pieces a single call can take.
std::error_code write_all(HANDLE file, std::string_view bytes);

/// The text the symbolic link or junction open in `link` (opened on the reparse point itself)
/// holds, as written: an absolute one without the "\\?\" or "\??\" prefix. Any other reparse
/// point is "Invalid argument".
std::error_code link_text(HANDLE link, std::wstring& out);

/// Creates the symbolic link `link` (a full path) holding `target` as given, with Windows'
/// separator. Without the privilege to create links (developer mode off, no administrator)
/// the error says so.
std::error_code create_symbolic_link(const std::wstring& link, const std::filesystem::path& target,
                                     LinkTo kind);

/// The path the system has for the open `file`, with the "\\?\" prefix.
std::error_code final_path(HANDLE file, std::wstring& out);

/// A name beside the entry `name` in the form of the program's temporary files
/// (".{name}.{16 hex}.tmp"), so that one left by a crash is found and removed as theirs are.
std::wstring aside_name(std::wstring_view name);

/// "\\?\C:\x" and "\??\C:\x" as "C:\x"; "\\?\UNC\host\share" as "\\host\share".
std::wstring without_device_prefix(std::wstring text);

}  // namespace fennowick::platform::handles
