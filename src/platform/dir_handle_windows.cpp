#include <windows.h>
// After windows.h, whose types it uses.
#include <winternl.h>

#include <cstring>
#include <vector>

#include "platform/dir_handle.hpp"
#include "platform/handles.hpp"
#include "platform/wide.hpp"

namespace fennowick::platform {
namespace {

using handles::Handle;

HANDLE handle_of(const DirHandle& dir) {
  return reinterpret_cast<HANDLE>(dir.native());
}

// A Windows error as the program's code: a name that is taken is "File exists", as on POSIX.
std::error_code windows_error(DWORD code) {
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
    return std::make_error_code(std::errc::file_exists);
  return {static_cast<int>(code), wide::windows_category()};
}

// ntdll's calls that open and rename a name relative to an open folder, the handle form of the
// *at calls; looked up in the ntdll every process has loaded.
struct Ntdll {
  decltype(&::NtCreateFile) create_file = nullptr;
  decltype(&::NtSetInformationFile) set_information = nullptr;
  decltype(&::RtlNtStatusToDosError) status_to_error = nullptr;

  bool complete() const {
    return create_file != nullptr && set_information != nullptr && status_to_error != nullptr;
  }
  std::error_code error(NTSTATUS status) const { return windows_error(status_to_error(status)); }
};

template <class Function>
void look_up(HMODULE module, const char* symbol, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, symbol)));
}

const Ntdll& ntdll() {
  static const Ntdll calls = [] {
    Ntdll found;
    const HMODULE module = ::GetModuleHandleW(L"ntdll.dll");
    if (module == nullptr) return found;
    look_up(module, "NtCreateFile", found.create_file);
    look_up(module, "NtSetInformationFile", found.set_information);
    look_up(module, "RtlNtStatusToDosError", found.status_to_error);
    return found;
  }();
  return calls;
}

// The classes that know POSIX semantics (Windows 10 1607 on, their flag to ignore a read-only
// attribute 1809 on), which the headers here declare for a later version number only; and the
// system's own classes of a rename (the API's form reads the new name as a path of the current
// folder, under wine at least).
constexpr auto DISPOSITION_INFO_EX = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr auto RENAME_INFORMATION = static_cast<FILE_INFORMATION_CLASS>(10);
constexpr auto RENAME_INFORMATION_EX = static_cast<FILE_INFORMATION_CLASS>(65);

// Whether a failure says that the system does not know the call's newer form.
bool is_unknown_form(DWORD failure) {
  return failure == ERROR_INVALID_PARAMETER || failure == ERROR_NOT_SUPPORTED ||
         failure == ERROR_INVALID_FUNCTION || failure == ERROR_CALL_NOT_IMPLEMENTED;
}

bool is_missing(const std::error_code& error) {
  return error.category() == wide::windows_category() &&
         handles::is_missing(static_cast<DWORD>(error.value()));
}

// One entry of a folder: NT reads separators as a path below it and a colon as a stream.
bool is_entry_name(std::wstring_view name) {
  return !name.empty() && name != L"." && name != L".." &&
         name.find_first_of(L"\\/:") == std::wstring_view::npos;
}

// The entry `name` of `dir` opened with `access` (the call's own options in `options`): the
// folder's handle is the root the name is looked up in, so no path is read again.
std::error_code open_at(const DirHandle& dir, std::string_view name, ACCESS_MASK access,
                        ULONG disposition, ULONG options, Handle& out) {
  std::wstring text = wide::from_utf8(name);
  if (!is_entry_name(text)) return std::make_error_code(std::errc::invalid_argument);
  const Ntdll& calls = ntdll();
  if (!calls.complete()) return std::make_error_code(std::errc::function_not_supported);
  UNICODE_STRING unicode{};
  unicode.Buffer = text.data();
  unicode.Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
  unicode.MaximumLength = unicode.Length;
  OBJECT_ATTRIBUTES attributes{};
  // Names are matched as the rest of the API matches them: in any letter case.
  InitializeObjectAttributes(&attributes, &unicode, OBJ_CASE_INSENSITIVE, handle_of(dir), nullptr);
  IO_STATUS_BLOCK status_block{};
  // Shared in every way, as a POSIX descriptor is: others may rename or delete it meanwhile.
  const NTSTATUS status = calls.create_file(
      out.out(), access | SYNCHRONIZE, &attributes, &status_block, nullptr, FILE_ATTRIBUTE_NORMAL,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
      options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (status < 0) {
    *out.out() = INVALID_HANDLE_VALUE;
    return calls.error(status);
  }
  return {};
}

// Opens the entry itself, a link included, whatever it is.
constexpr ULONG ENTRY_ITSELF = FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT;

// What an open entry is.
struct Found {
  DWORD attributes = 0;
  ULONG tag = 0;
  FileStamp stamp;

  FileId id() const { return {stamp.device, stamp.file}; }
  bool is_reparse_point() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
  bool is_directory() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

  // Only the tags that stand for another name are links: symbolic links and junctions.
  // Others (deduplicated files, cloud files) are the files and folders they look like.
  EntryKind kind() const {
    if (is_reparse_point() && IsReparseTagNameSurrogate(tag)) return EntryKind::link;
    if (is_directory()) return EntryKind::directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::other;
    return EntryKind::file;
  }
};

std::error_code look(HANDLE entry, Found& out) {
  if (const auto error = handles::stamp_of(entry, out.stamp, &out.attributes)) return error;
  out.tag = 0;
  if (!out.is_reparse_point()) return {};
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &tag, sizeof tag))
    return wide::last_error();
  out.tag = tag.ReparseTag;
  return {};
}

// Renames the open `entry` to `to` in `to_dir`, over what is there with `replace`: as POSIX
// does where the system can (an entry in use, a read-only one), else as Windows always has.
std::error_code rename_once(HANDLE entry, const DirHandle& to_dir, const std::wstring& to,
                            bool replace) {
  const DWORD name_bytes = static_cast<DWORD>(to.size() * sizeof(wchar_t));
  // FILE_RENAME_INFORMATION, whose layout the API's FILE_RENAME_INFO shares.
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->RootDirectory = handle_of(to_dir);
  info->FileNameLength = name_bytes;
  std::memcpy(info->FileName, to.data(), name_bytes);
  const auto size = static_cast<ULONG>(buffer.size());
  // FILE_RENAME_FLAG_IGNORE_READONLY_ATTRIBUTE, which older headers lack.
  constexpr DWORD IGNORE_READ_ONLY = 0x40;
  info->Flags = replace ? FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS |
                              IGNORE_READ_ONLY
                        : 0;
  const Ntdll& calls = ntdll();
  IO_STATUS_BLOCK status_block{};
  NTSTATUS status = calls.set_information(entry, &status_block, info, size, RENAME_INFORMATION_EX);
  if (status >= 0) return {};
  // Windows before 10 (1809) and some file systems know only the plain form.
  if (!is_unknown_form(calls.status_to_error(status))) return calls.error(status);
  info->Flags = 0;
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  status = calls.set_information(entry, &status_block, info, size, RENAME_INFORMATION);
  if (status >= 0) return {};
  return calls.error(status);
}

// Clears the read-only attribute of the entry `name` of `dir`, which has `attributes`.
std::error_code clear_read_only(const DirHandle& dir, std::string_view name, DWORD attributes) {
  Handle entry;
  if (const auto error = open_at(dir, name, FILE_WRITE_ATTRIBUTES, FILE_OPEN, ENTRY_ITSELF, entry))
    return error;
  FILE_BASIC_INFO info{};  // times of 0 are left as they are
  info.FileAttributes = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileInformationByHandle(entry.get(), FileBasicInfo, &info, sizeof info))
    return wide::last_error();
  return {};
}

// Deletes the entry `name` of `dir`, open in `entry` with the right to delete it, which has
// `found`: its name goes at once where the system can, as on POSIX.
std::error_code delete_open(HANDLE entry, const DirHandle& dir, std::string_view name,
                            const Found& found) {
  FILE_DISPOSITION_INFO_EX now{FILE_DISPOSITION_FLAG_DELETE |
                               FILE_DISPOSITION_FLAG_POSIX_SEMANTICS |
                               FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE};
  if (::SetFileInformationByHandle(entry, DISPOSITION_INFO_EX, &now, sizeof now)) return {};
  if (!is_unknown_form(::GetLastError())) return wide::last_error();
  // The plain form, which a read-only attribute stops: only the folder counts on POSIX.
  if (found.attributes & FILE_ATTRIBUTE_READONLY) {
    if (const auto error = clear_read_only(dir, name, found.attributes)) return error;
  }
  FILE_DISPOSITION_INFO on_close{TRUE};
  if (::SetFileInformationByHandle(entry, FileDispositionInfo, &on_close, sizeof on_close))
    return {};
  return wide::last_error();
}

// Replaces `to` in `to_dir` by the open `entry` where the system renames nothing over it (a
// link to a folder, a folder's entry renamed, a read-only file on older systems): the old
// entry goes aside, the new one takes its name, and the old one comes back when that fails.
std::error_code replace_by_moving_aside(HANDLE entry, const DirHandle& to_dir, std::string_view to,
                                        const std::wstring& target) {
  Handle old;
  if (const auto error =
          open_at(to_dir, to, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, ENTRY_ITSELF, old))
    return error;
  const std::wstring aside = handles::aside_name(target);
  if (const auto error = rename_once(old.get(), to_dir, aside, false)) return error;
  if (const auto error = rename_once(entry, to_dir, target, false)) {
    rename_once(old.get(), to_dir, target, false);
    return error;
  }
  // The rename is done; an old entry that cannot be removed is no failure of it.
  Found found;
  if (!look(old.get(), found)) delete_open(old.get(), to_dir, wide::to_utf8(aside), found);
  return {};
}

}  // namespace

void DirHandle::close() {
  if (handle_ == -1) return;
  ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

std::error_code open_dir(const std::filesystem::path& p, DirHandle& out, FileId& id) {
  // Backup semantics open a folder; links on the way and at the end are followed.
  Handle folder(::CreateFileW(wide::api_path(p).c_str(), FILE_READ_ATTRIBUTES | FILE_TRAVERSE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.valid()) return wide::last_error();
  Found found;
  if (const auto error = look(folder.get(), found)) return error;
  if (!found.is_directory()) return std::make_error_code(std::errc::not_a_directory);
  out.reset(reinterpret_cast<std::intptr_t>(folder.release()));
  id = found.id();
  return {};
}

std::error_code dir_id(const DirHandle& dir, FileId& id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle_of(dir), &info)) return wide::last_error();
  id = {info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return {};
}

std::error_code stat_at(const DirHandle& dir, std::string_view name, EntryInfo& out) {
  out = {};
  Handle entry;
  if (const auto error = open_at(dir, name, FILE_READ_ATTRIBUTES, FILE_OPEN, ENTRY_ITSELF, entry))
    return is_missing(error) ? std::error_code() : error;
  Found found;
  if (const auto error = look(entry.get(), found)) return error;
  out.kind = found.kind();
  out.id = found.id();
  out.permissions = handles::permissions_of(found.attributes);
  out.stamp = found.stamp;
  return {};
}

std::error_code open_dir_at(const DirHandle& dir, std::string_view name, DirHandle& out) {
  Handle entry;
  if (const auto error =
          open_at(dir, name, FILE_READ_ATTRIBUTES | FILE_TRAVERSE, FILE_OPEN, ENTRY_ITSELF, entry))
    return error;
  Found found;
  if (const auto error = look(entry.get(), found)) return error;
  if (found.kind() == EntryKind::link)
    return std::make_error_code(std::errc::too_many_symbolic_link_levels);
  if (!found.is_directory()) return std::make_error_code(std::errc::not_a_directory);
  out.reset(reinterpret_cast<std::intptr_t>(entry.release()));
  return {};
}

std::error_code open_dir_beneath(const DirHandle& /*root*/, std::string_view /*relative*/,
                                 DirHandle& /*out*/) {
  // Windows has no call that refuses links on the whole way: the caller walks.
  return std::make_error_code(std::errc::not_supported);
}

std::error_code read_link_at(const DirHandle& dir, std::string_view name, std::string& out) {
  Handle link;
  if (const auto error = open_at(dir, name, FILE_READ_ATTRIBUTES, FILE_OPEN, ENTRY_ITSELF, link))
    return error;
  std::wstring text;
  if (const auto error = handles::link_text(link.get(), text)) return error;
  out = wide::to_utf8(text);
  return {};
}

std::error_code make_dir_at(const DirHandle& dir, std::string_view name) {
  Handle made;
  return open_at(dir, name, FILE_READ_ATTRIBUTES, FILE_CREATE,
                 FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT, made);
}

std::error_code create_file_at(const DirHandle& dir, std::string_view name, std::string_view bytes,
                               std::filesystem::perms /*mode*/, FlushFile /*flush*/,
                               FileStamp* stamp) {
  // Never read-only, whatever the old file was: a read-only temporary could not be renamed over
  // it on older systems, nor removed when that fails.
  Handle file;
  if (const auto error = open_at(dir, name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_CREATE,
                                 FILE_NON_DIRECTORY_FILE, file))
    return error;
  if (const auto error = handles::write_all(file.get(), bytes)) return error;
  // Always flushed: Windows can flush a whole volume only for an administrator, so this is
  // where a later flush_at of the folder finds its work done.
  if (!::FlushFileBuffers(file.get())) return wide::last_error();
  if (stamp != nullptr) return handles::stamp_of(file.get(), *stamp);
  return {};
}

std::error_code read_file_at(const DirHandle& dir, std::string_view name, std::string& bytes,
                             FileStamp* stamp) {
  Handle file;
  if (const auto error = open_at(dir, name, GENERIC_READ, FILE_OPEN, ENTRY_ITSELF, file))
    return error;
  Found found;
  if (const auto error = look(file.get(), found)) return error;
  switch (found.kind()) {
    case EntryKind::link:
      return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    case EntryKind::directory:
      return std::make_error_code(std::errc::is_a_directory);
    case EntryKind::file:
      break;
    default:
      return std::make_error_code(std::errc::invalid_argument);
  }
  HANDLE reading = file.get();
  Handle content;
  if (found.is_reparse_point()) {
    // Opened on its reparse point, a deduplicated or cloud file reads as its stub: it is read
    // through its file system's filter instead, when it is still the same file.
    if (const auto error =
            open_at(dir, name, GENERIC_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE, content))
      return error;
    Found again;
    if (const auto error = look(content.get(), again)) return error;
    if (again.id() != found.id())
      return std::make_error_code(std::errc::resource_unavailable_try_again);
    found = again;
    reading = content.get();
  }
  if (stamp != nullptr) *stamp = found.stamp;
  bytes.clear();
  bytes.reserve(static_cast<std::size_t>(found.stamp.size));
  return handles::read_all(reading, bytes);
}

std::error_code rename_at(const DirHandle& from_dir, std::string_view from, const DirHandle& to_dir,
                          std::string_view to, Replace replace) {
  const std::wstring target = wide::from_utf8(to);
  if (!is_entry_name(target)) return std::make_error_code(std::errc::invalid_argument);
  Handle entry;
  if (const auto error =
          open_at(from_dir, from, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, ENTRY_ITSELF, entry))
    return error;
  const std::error_code error = rename_once(entry.get(), to_dir, target, replace == Replace::yes);
  // What the system refuses to rename over, or to rename at all, in place.
  const bool refused =
      error.category() == wide::windows_category() &&
      (error.value() == ERROR_ACCESS_DENIED || error.value() == ERROR_ALREADY_EXISTS);
  if (!error || replace == Replace::no || !refused) return error;
  EntryInfo there;
  if (stat_at(to_dir, to, there) || there.kind == EntryKind::missing) return error;
  if (there.kind == EntryKind::directory) return std::make_error_code(std::errc::is_a_directory);
  return replace_by_moving_aside(entry.get(), to_dir, to, target);
}

namespace {

// Deletes the entry `name` of `dir` when it is a folder exactly as `folder` says; a link is
// never taken for the folder it points to, so removing it leaves its target alone.
std::error_code delete_entry(const DirHandle& dir, std::string_view name, bool folder) {
  Handle entry;
  if (const auto error =
          open_at(dir, name, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, ENTRY_ITSELF, entry))
    return error;
  Found found;
  if (const auto error = look(entry.get(), found)) return error;
  const bool is_folder = found.kind() == EntryKind::directory;
  if (is_folder && !folder) return std::make_error_code(std::errc::is_a_directory);
  if (!is_folder && folder) return std::make_error_code(std::errc::not_a_directory);
  return delete_open(entry.get(), dir, name, found);
}

}  // namespace

std::error_code unlink_at(const DirHandle& dir, std::string_view name) {
  return delete_entry(dir, name, false);
}

std::error_code remove_dir_at(const DirHandle& dir, std::string_view name) {
  return delete_entry(dir, name, true);
}

std::error_code create_link_at(const DirHandle& dir, std::string_view name,
                               const std::filesystem::path& target, LinkTo kind) {
  const std::wstring text = wide::from_utf8(name);
  if (!is_entry_name(text)) return std::make_error_code(std::errc::invalid_argument);
  // The system makes links by path only: the folder's own path, read from its handle, and
  // then the link looked for in the folder held, which it is not when that path led elsewhere
  // meanwhile.
  std::wstring folder;
  if (const auto error = handles::final_path(handle_of(dir), folder)) return error;
  // A drive's root ends in its separator already, and the prefix takes the path as written.
  if (!folder.ends_with(L'\\')) folder += L'\\';
  if (const auto error = handles::create_symbolic_link(folder + text, target, kind)) return error;
  EntryInfo made;
  if (const auto error = stat_at(dir, name, made)) return error;
  if (made.kind != EntryKind::link)
    return std::make_error_code(std::errc::no_such_file_or_directory);
  return {};
}

std::error_code flush_at(const DirHandle& dir, std::string_view one_file) {
  // Every file this program creates was flushed as it was written (see create_file_at).
  if (one_file.empty()) return {};
  Handle file;
  if (const auto error = open_at(dir, one_file, GENERIC_WRITE, FILE_OPEN,
                                 FILE_NON_DIRECTORY_FILE | ENTRY_ITSELF, file))
    return error;
  if (!::FlushFileBuffers(file.get())) return wide::last_error();
  return {};
}

}  // namespace fennowick::platform
