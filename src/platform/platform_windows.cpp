#include <windows.h>
// After windows.h, whose types they use.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/handles.hpp"
#include "platform/platform.hpp"
#include "platform/wide.hpp"

namespace fennowick::platform {
namespace {

using handles::Handle;
using handles::is_missing;
using handles::stamp_of;
using handles::write_all;

DWORD attributes(const std::filesystem::path& p) {
  return ::GetFileAttributesW(p.c_str());
}

bool is_reparse_point(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool is_directory(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The console's output code page before this program set UTF-8 (0: it set none). The console
// is the shell's too, and keeps whatever code page the program leaves it.
std::atomic<UINT> replaced_output_code_page{0};

void restore_output_code_page() {
  if (const UINT page = replaced_output_code_page.exchange(0); page != 0)
    ::SetConsoleOutputCP(page);
}

}  // namespace

void prepare_standard_streams() {
  // Bytes go out as they are: no line ending becomes CRLF, and a console shows UTF-8 until the
  // program ends (at exit, and on Ctrl-C in on_console_stop).
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const UINT previous = ::GetConsoleOutputCP();  // 0 without a console
  if (previous == 0 || previous == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8)) return;
  replaced_output_code_page = previous;
  std::atexit(restore_output_code_page);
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

bool refuses_windows_names() {
  return true;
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

std::optional<FileStamp> file_stamp(const std::filesystem::path& p, std::error_code& error) {
  error.clear();
  // Backup semantics open a folder as well; a link is followed to what it points to.
  const Handle file(::CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) {
    if (!is_missing(::GetLastError())) error = wide::last_error();
    return std::nullopt;
  }
  FileStamp stamp;
  error = stamp_of(file.get(), stamp);
  if (error) return std::nullopt;
  return stamp;
}

std::error_code create_new_file(const std::filesystem::path& p, std::string_view bytes,
                                FlushFile /*flush*/, FileStamp* stamp) {
  const Handle file(::CreateFileW(p.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return wide::last_error();
  if (const auto error = write_all(file.get(), bytes)) return error;
  // Always flushed: Windows can flush a whole volume only for an administrator, so this is
  // where a later flush_file_system finds its work done.
  if (!::FlushFileBuffers(file.get())) return wide::last_error();
  if (stamp != nullptr) return stamp_of(file.get(), *stamp);
  return {};
}

std::error_code append_file(const std::filesystem::path& p, std::string_view bytes) {
  const Handle file(::CreateFileW(p.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return wide::last_error();
  return write_all(file.get(), bytes);
}

std::error_code read_file(const std::filesystem::path& p, std::string& bytes, FileStamp* stamp) {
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
  // A device (NUL, CON) or a pipe is no file to read whole.
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return not_regular_file_error();
  if (stamp != nullptr) {
    if (const auto error = stamp_of(file.get(), *stamp)) return error;
  }
  LARGE_INTEGER size{};
  // The size is a hint only: the file may grow or shrink while it is read.
  if (::GetFileSizeEx(file.get(), &size)) bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  return handles::read_all(file.get(), bytes);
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

namespace {

std::filesystem::path aside_name(const std::filesystem::path& p) {
  return p.parent_path() / handles::aside_name(p.filename().native());
}

bool move(const std::filesystem::path& from, const std::filesystem::path& to, DWORD flags) {
  // Write-through: the rename has reached the disk when the call returns.
  return ::MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH) != 0;
}

// A folder's entry, a link to one included, cannot be renamed over, nor renamed over anything:
// the old entry goes aside, the new one takes its name, and the old one comes back when that
// fails.
std::error_code replace_by_moving_aside(const std::filesystem::path& from,
                                        const std::filesystem::path& to) {
  const std::filesystem::path aside = aside_name(to);
  if (!move(to, aside, 0)) return wide::last_error();
  if (!move(from, to, 0)) {
    const std::error_code error = wide::last_error();
    move(aside, to, 0);
    return error;
  }
  // The rename is done; an old link that cannot be removed is no failure of it.
  unlink_file(aside);
  return {};
}

}  // namespace

std::error_code replace_entry(const std::filesystem::path& from, const std::filesystem::path& to) {
  const DWORD found = attributes(to);
  if (found == INVALID_FILE_ATTRIBUTES) {
    if (!is_missing(::GetLastError())) return wide::last_error();
    if (!move(from, to, 0)) return wide::last_error();
    return {};
  }
  if (is_directory(found) && !is_reparse_point(found))
    return std::make_error_code(std::errc::is_a_directory);
  if (is_directory(found) || is_directory(attributes(from)))
    return replace_by_moving_aside(from, to);
  // The rename replaces a link itself, never what it points to.
  if (move(from, to, MOVEFILE_REPLACE_EXISTING)) return {};
  // A read-only file is replaced as it would be on POSIX, where only the folder's bits count.
  if (::GetLastError() == ERROR_ACCESS_DENIED && (found & FILE_ATTRIBUTE_READONLY) &&
      ::SetFileAttributesW(to.c_str(), found & ~FILE_ATTRIBUTE_READONLY)) {
    if (move(from, to, MOVEFILE_REPLACE_EXISTING)) return {};
    const std::error_code error = wide::last_error();
    ::SetFileAttributesW(to.c_str(), found);
    return error;
  }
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

namespace {

std::error_code remove_entry(const std::filesystem::path& p, DWORD found);

// Removes what the folder `dir` holds, then the folder.
std::error_code remove_folder(const std::filesystem::path& dir) {
  WIN32_FIND_DATAW entry{};
  const HANDLE search = ::FindFirstFileW((dir / L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE && !is_missing(::GetLastError())) return wide::last_error();
  std::error_code error;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring_view name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      error = remove_entry(dir / entry.cFileName, entry.dwFileAttributes);
    } while (!error && ::FindNextFileW(search, &entry));
    ::FindClose(search);
  }
  if (error) return error;
  if (!::RemoveDirectoryW(dir.c_str())) return wide::last_error();
  return {};
}

// `found` is the entry's own attributes: a reparse point is removed as the link it is.
std::error_code remove_entry(const std::filesystem::path& p, DWORD found) {
  if (is_directory(found) && !is_reparse_point(found)) return remove_folder(p);
  return unlink_file(p);
}

}  // namespace

void FileLock::release() {
  if (handle_ == -1) return;
  const auto file = reinterpret_cast<HANDLE>(handle_);
  // Unlocked before the close: the system may take its time over the locks of a closed file.
  OVERLAPPED start{};
  ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &start);
  ::CloseHandle(file);
  handle_ = -1;
}

std::error_code lock_file(const std::filesystem::path& p, LockWait wait, FileLock& lock) {
  lock.release();
  const HANDLE file = ::CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return wide::last_error();
  // The lock belongs to this handle, so another handle of the same file, in this process or
  // another, has to wait for it. It covers every byte the file could have.
  DWORD flags = LOCKFILE_EXCLUSIVE_LOCK;
  if (wait == LockWait::no) flags |= LOCKFILE_FAIL_IMMEDIATELY;
  OVERLAPPED start{};
  if (!::LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &start)) {
    const DWORD failure = ::GetLastError();
    ::CloseHandle(file);
    if (failure == ERROR_LOCK_VIOLATION) return {};
    return {static_cast<int>(failure), wide::windows_category()};
  }
  lock.handle_ = reinterpret_cast<std::intptr_t>(file);
  return {};
}

namespace {

// Windows has no signals: the console calls this on a thread of its own, which may call
// anything.
void (*stop_clean_up)() = nullptr;
std::atomic<bool> stop_requested{false};

BOOL WINAPI on_console_stop(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  // The status a POSIX shell shows for an interrupt and for a request to terminate.
  const UINT status = event == CTRL_C_EVENT ? 130 : 143;
  // Ending here runs no atexit function.
  restore_output_code_page();
  if (stop_requested.exchange(true)) ::TerminateProcess(::GetCurrentProcess(), status);
  stop_clean_up();
  ::ExitProcess(status);
}

}  // namespace

void clean_up_on_stop(void (*clean_up)()) {
  // Unlike POSIX, the process ends with the status itself, not by the request's signal; and only
  // the console's requests (Ctrl-C, Ctrl-Break, closing its window) can be caught, not an end
  // forced from outside (TerminateProcess, taskkill /F). A Ctrl-C the process was started to
  // ignore stays ignored: the system then calls no handler for it.
  static std::once_flag once;
  std::call_once(once, [&] {
    stop_clean_up = clean_up;
    ::SetConsoleCtrlHandler(on_console_stop, TRUE);
  });
}

EntryStatus entry_status(const std::filesystem::path& p, std::error_code& error) {
  error.clear();
  const DWORD found = attributes(p);
  if (found == INVALID_FILE_ATTRIBUTES) {
    if (!is_missing(::GetLastError())) error = wide::last_error();
    return {};
  }
  const std::filesystem::perms permissions = handles::permissions_of(found);
  if (is_reparse_point(found)) return {EntryKind::link, permissions};
  if (is_directory(found)) return {EntryKind::directory, permissions};
  if (found & FILE_ATTRIBUTE_DEVICE) return {EntryKind::other, permissions};
  return {EntryKind::file, permissions};
}

EntryKind entry_kind(const std::filesystem::path& p, std::error_code& error) {
  return entry_status(p, error).kind;
}

EntryKind listed_kind(const std::filesystem::directory_entry& entry, std::error_code& error) {
  // The standard library's listing takes a link to a folder for the folder: ask the system.
  return entry_kind(entry.path(), error);
}

std::filesystem::path read_link(const std::filesystem::path& p, std::error_code& error) {
  const Handle link(::CreateFileW(
      p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!link.valid()) {
    error = wide::last_error();
    return {};
  }
  std::wstring target;
  error = handles::link_text(link.get(), target);
  if (error) return {};
  return target;
}

std::error_code create_link(const std::filesystem::path& target, const std::filesystem::path& link,
                            LinkTo kind) {
  return handles::create_symbolic_link(link.native(), target, kind);
}

std::error_code link_privilege() {
  std::wstring dir(MAX_PATH + 1, L'\0');
  const DWORD length = ::GetTempPathW(static_cast<DWORD>(dir.size()), dir.data());
  if (length == 0 || length > dir.size()) return {};
  dir.resize(length);
  const std::filesystem::path probe =
      std::filesystem::path(dir) / (L"fennowick-link-" + std::to_wstring(::GetCurrentProcessId()) +
                                    L"-" + std::to_wstring(::GetTickCount64()));
  const std::error_code made = create_link(L"fennowick-link-target", probe, LinkTo::file);
  if (!made) {
    ::DeleteFileW(probe.c_str());
    return {};
  }
  // Any other refusal (a folder that takes no links, say) is the real link's to report.
  return made == handles::missing_link_privilege() ? made : std::error_code();
}

std::error_code remove_tree(const std::filesystem::path& p) {
  const DWORD found = attributes(p);
  if (found == INVALID_FILE_ATTRIBUTES) {
    if (is_missing(::GetLastError())) return {};
    return wide::last_error();
  }
  return remove_entry(p, found);
}

std::filesystem::path resolve_links(const std::filesystem::path& p, std::error_code& error) {
  error.clear();
  const std::filesystem::path absolute = std::filesystem::absolute(p, error);
  if (error) return {};
  // The longest part that exists is resolved by the system; the rest is kept as written.
  std::filesystem::path existing = absolute;
  std::filesystem::path rest;
  while (attributes(existing) == INVALID_FILE_ATTRIBUTES) {
    if (!is_missing(::GetLastError())) {
      error = wide::last_error();
      return {};
    }
    if (!existing.has_relative_path()) return absolute.lexically_normal();
    rest = existing.filename() / rest;
    existing = existing.parent_path();
  }
  const Handle file(::CreateFileW(existing.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) {
    error = wide::last_error();
    return {};
  }
  std::wstring final_path;
  error = handles::final_path(file.get(), final_path);
  if (error) return {};
  std::filesystem::path resolved(handles::without_device_prefix(std::move(final_path)));
  if (!rest.empty()) resolved /= rest;
  return resolved.lexically_normal();
}

}  // namespace fennowick::platform
