#include <windows.h>
// After windows.h, whose types they use.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>

#include "platform/platform.hpp"
#include "platform/pty_pipe_name.hpp"
#include "platform/wide.hpp"

namespace fennowick::platform {
namespace {

// Closes a handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// A console, or the pipe of an MSYS or Cygwin terminal (mintty), which is what such a
// terminal hands its programs in place of a console.
bool is_interactive(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) return true;
  if (::GetFileType(handle) != FILE_TYPE_PIPE) return false;
  // The name is a counted UTF-16 string after its length.
  alignas(FILE_NAME_INFO) char buffer[sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(wchar_t)];
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer);
  if (!::GetFileInformationByHandleEx(handle, FileNameInfo, info, sizeof buffer)) return false;
  const std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
  return is_pty_pipe_name(wide::to_utf8(name));
}

DWORD attributes(const std::filesystem::path& p) {
  return ::GetFileAttributesW(p.c_str());
}

bool is_reparse_point(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool is_directory(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void prepare_standard_streams() {
  // Bytes go out as they are: no line ending becomes CRLF, and a console shows UTF-8.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);
}

std::vector<std::string> command_line(int /*argc*/, const char* const* /*argv*/) {
  // The narrow arguments mingw's start-up code passes are in the ANSI code page.
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> out;
  if (arguments == nullptr) return out;
  for (int i = 0; i < count; ++i)
    out.push_back(wide::to_utf8(arguments[i]));
  ::LocalFree(arguments);
  return out;
}

bool stdin_is_terminal() {
  return is_interactive(STD_INPUT_HANDLE);
}

bool stderr_is_terminal() {
  return is_interactive(STD_ERROR_HANDLE);
}

void report_broken_pipes_as_errors() {
  // Windows has no signal for it: a write to a closed pipe already fails.
}

std::optional<std::string> env_var(std::string_view name) {
  const std::wstring wide_name = wide::from_utf8(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                   static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return wide::to_utf8(value);
    }
    value.resize(length);
  }
}

std::optional<std::filesystem::path> user_config_dir() {
  wchar_t* folder = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder);
  std::optional<std::filesystem::path> found;
  if (SUCCEEDED(result) && folder != nullptr && folder[0] != L'\0')
    found = std::filesystem::path(folder);
  ::CoTaskMemFree(folder);
  return found;
}

std::optional<std::size_t> terminal_columns() {
  // The console itself, so that redirected output does not matter.
  const Handle console(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                     nullptr));
  if (!console.valid()) return std::nullopt;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(console.get(), &info) || info.dwSize.X <= 0)
    return std::nullopt;
  return static_cast<std::size_t>(info.dwSize.X);
}

std::error_code create_new_file(const std::filesystem::path& p, std::string_view bytes,
                                FlushFile /*flush*/) {
  const Handle file(::CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return wide::last_error();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr))
      return wide::last_error();
    if (written == 0) return std::make_error_code(std::errc::no_space_on_device);
    done += written;
  }
  // Always flushed: Windows can flush a whole volume only for an administrator, so this is
  // where a later flush_file_system finds its work done.
  if (!::FlushFileBuffers(file.get())) return wide::last_error();
  return {};
}

std::error_code read_file(const std::filesystem::path& p, std::string& bytes) {
  if (is_directory(attributes(p)) && !is_reparse_point(attributes(p)))
    return std::make_error_code(std::errc::is_a_directory);
  const Handle file(::CreateFileW(p.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    // Opening a folder (a link to one included) is refused as a denied access.
    if (is_directory(attributes(p))) return std::make_error_code(std::errc::is_a_directory);
    return wide::last_error();
  }
  LARGE_INTEGER size{};
  // The size is a hint only: the file may grow or shrink while it is read.
  if (::GetFileSizeEx(file.get(), &size)) bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) return wide::last_error();
    if (got == 0) return {};
    bytes.append(chunk, got);
  }
}

std::uint64_t file_system_id(const std::filesystem::path& p, std::error_code& error) {
  const Handle file(::CreateFileW(p.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) {
    error = wide::last_error();
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info)) {
    error = wide::last_error();
    return 0;
  }
  error.clear();
  return info.dwVolumeSerialNumber;
}

std::error_code flush_file(const std::filesystem::path& p) {
  const Handle file(::CreateFileW(p.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return wide::last_error();
  if (!::FlushFileBuffers(file.get())) return wide::last_error();
  return {};
}

std::error_code flush_file_system(const std::filesystem::path& p) {
  // Every file this program creates was flushed as it was written (see create_new_file).
  if (attributes(p) == INVALID_FILE_ATTRIBUTES) return wide::last_error();
  return {};
}

std::error_code unlink_file(const std::filesystem::path& p) {
  const DWORD found = attributes(p);
  if (found == INVALID_FILE_ATTRIBUTES) return wide::last_error();
  // A link to a folder is a folder entry of its own: removing it leaves its target alone.
  if (is_reparse_point(found) && is_directory(found)) {
    if (!::RemoveDirectoryW(p.c_str())) return wide::last_error();
    return {};
  }
  if (is_directory(found)) return std::make_error_code(std::errc::is_a_directory);
  if (::DeleteFileW(p.c_str())) return {};
  // A read-only file goes as it would on POSIX, where only the folder's bits count.
  if (::GetLastError() == ERROR_ACCESS_DENIED && (found & FILE_ATTRIBUTE_READONLY) &&
      ::SetFileAttributesW(p.c_str(), found & ~FILE_ATTRIBUTE_READONLY) && ::DeleteFileW(p.c_str()))
    return {};
  return wide::last_error();
}

std::error_code remove_empty_dir(const std::filesystem::path& p) {
  const DWORD found = attributes(p);
  if (found == INVALID_FILE_ATTRIBUTES) return wide::last_error();
  // A link is never taken for the folder it points to.
  if (is_reparse_point(found) || !is_directory(found))
    return std::make_error_code(std::errc::not_a_directory);
  if (!::RemoveDirectoryW(p.c_str())) return wide::last_error();
  return {};
}

}  // namespace fennowick::platform
