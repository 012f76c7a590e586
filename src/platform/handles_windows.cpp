/*
 * Implements the handle helpers declared for the Windows files, turning file information, reparse
 * data and link creation into the platform layer's stamps, permission bits, link texts and error
 * codes. A failed call's error comes back through `wide::last_error`, except a link refused for
 * want of privilege, which gets a category of its own so that its message says how to get the
 * privilege. `link_text` reads the raw reparse buffer through a local layout and strips device
 * prefixes through `without_device_prefix`. Every function works on a handle the caller opened,
 * and none of them closes it.
 */
#include "platform/handles.hpp"
// After windows.h, whose types it uses.
#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/wide.hpp"

namespace fennowick::platform::handles {
namespace {

std::uint64_t two_halves(DWORD high, DWORD low) {
  // The OR widens `low` to 64 bits; for example, high 1 and low 2 give 0x100000002.
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

// A file time counts 100-nanosecond steps since 1601.
std::int64_t nanoseconds_since_1970(const LARGE_INTEGER& time) {
  constexpr std::int64_t STEPS_FROM_1601_TO_1970 = 116'444'736'000'000'000;
  // Subtracting before multiplying by 100 turns steps into nanoseconds since 1970; a time equal to
  // the constant gives 0.
  return (time.QuadPart - STEPS_FROM_1601_TO_1970) * 100;
}

// The layout of a symbolic link's or junction's reparse data (REPARSE_DATA_BUFFER, which
// only the driver kit's headers declare).
struct ReparseData {
  // The names follow this header (and, for a symbolic link, a flags word), and their offsets and
  // lengths count bytes from there.
  ULONG tag;
  USHORT data_length;
  USHORT reserved;
  USHORT substitute_offset;
  USHORT substitute_length;
  USHORT print_offset;
  USHORT print_length;
};
constexpr ULONG SYMLINK_RELATIVE = 1;  // SYMLINK_FLAG_RELATIVE

// The refusal to create a link for want of the privilege, told in a way that says what to do.
class LinkPrivilegeCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "link privilege"; }
  std::string message(int) const override {
    return "creating symbolic links needs Windows' developer mode (Settings, For developers) "
           "or administrator rights";
  }
  std::error_condition default_error_condition(int) const noexcept override {
    // Maps to operation_not_permitted, so comparing the code with `std::errc` sees a refusal of
    // permission.
    return std::errc::operation_not_permitted;
  }
};

}  // namespace

std::error_code missing_link_privilege() {
  // One category object serves every call, so the codes it makes compare equal by category.
  static const LinkPrivilegeCategory category;
  return {ERROR_PRIVILEGE_NOT_HELD, category};
}

bool is_missing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::error_code stamp_of(HANDLE file, FileStamp& stamp, DWORD* attributes) {
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO times{};
  if (!::GetFileInformationByHandle(file, &info) ||
      !::GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times))
    return wide::last_error();
  if (attributes != nullptr) *attributes = info.dwFileAttributes;
  stamp = {info.dwVolumeSerialNumber, two_halves(info.nFileIndexHigh, info.nFileIndexLow),
           two_halves(info.nFileSizeHigh, info.nFileSizeLow),
           nanoseconds_since_1970(times.LastWriteTime), nanoseconds_since_1970(times.ChangeTime)};
  return {};
}

std::filesystem::perms permissions_of(DWORD attributes) {
  namespace stdfs = std::filesystem;
  // Without the read-only attribute this gives all bits (0777); with it, 0555.
  if (!(attributes & FILE_ATTRIBUTE_READONLY)) return stdfs::perms::all;
  return stdfs::perms::all &
         ~(stdfs::perms::owner_write | stdfs::perms::group_write | stdfs::perms::others_write);
}

std::error_code read_all(HANDLE file, std::string& bytes) {
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file, chunk, sizeof chunk, &got, nullptr)) return wide::last_error();
    // A successful read of zero bytes marks the end of the file.
    if (got == 0) return {};
    bytes.append(chunk, got);
  }
}

std::error_code write_all(HANDLE file, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // The cap keeps each piece within a DWORD; 3 GiB goes out in three calls of 1 GiB.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr))
      return wide::last_error();
    // A success that wrote nothing would loop forever, so it is taken as a full disk.
    if (written == 0) return std::make_error_code(std::errc::no_space_on_device);
    done += written;
  }
  return {};
}

std::error_code link_text(HANDLE link, std::wstring& out) {
  // The alignment lets the buffer be read through the ULONG-based layout.
  alignas(ULONG) unsigned char buffer[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
  DWORD size = 0;
  if (!::DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer, &size,
                         nullptr))
    return wide::last_error();
  const auto* data = reinterpret_cast<const ReparseData*>(buffer);
  // A symbolic link has a flags word before its names; a junction has not.
  std::size_t names = sizeof(ReparseData);
  bool relative = false;
  if (data->tag == IO_REPARSE_TAG_SYMLINK) {
    ULONG flags = 0;
    // The copy reads the flags word without relying on its alignment.
    std::memcpy(&flags, buffer + names, sizeof flags);
    relative = (flags & SYMLINK_RELATIVE) != 0;
    names += sizeof(ULONG);
  } else if (data->tag != IO_REPARSE_TAG_MOUNT_POINT) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  const auto name_at = [&](USHORT offset, USHORT length) {
    // A name that runs past the bytes the call returned gives empty text instead of reading beyond
    // them.
    if (names + offset + length > size) return std::wstring();
    return std::wstring(reinterpret_cast<const wchar_t*>(buffer + names + offset),
                        length / sizeof(wchar_t));
  };
  std::wstring target = name_at(data->print_offset, data->print_length);
  // The print name comes first; the substitute name is used when the print name is empty or out of
  // range.
  if (target.empty()) target = name_at(data->substitute_offset, data->substitute_length);
  // Only absolute text has its device prefix stripped.
  out = relative ? std::move(target) : without_device_prefix(std::move(target));
  return {};
}

std::error_code create_symbolic_link(const std::wstring& link, const std::filesystem::path& target,
                                     LinkTo kind) {
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (kind == LinkTo::directory) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  // The stored text is the target as given, with Windows' separator.
  const std::filesystem::path stored = std::filesystem::path(target).make_preferred();
  if (::CreateSymbolicLinkW(link.c_str(), stored.c_str(), flags)) return {};
  // Windows before developer mode existed refuses the unprivileged flag itself.
  if (::GetLastError() == ERROR_INVALID_PARAMETER) {
    flags &= ~static_cast<DWORD>(SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    if (::CreateSymbolicLinkW(link.c_str(), stored.c_str(), flags)) return {};
  }
  // This reads the error of whichever attempt came last.
  if (::GetLastError() == ERROR_PRIVILEGE_NOT_HELD) return missing_link_privilege();
  return wide::last_error();
}

std::error_code final_path(HANDLE file, std::wstring& out) {
  out.assign(MAX_PATH, L'\0');
  for (;;) {
    // When the buffer is too small, the call returns the size it needs, terminator included, and
    // the loop grows the buffer and asks again. A 300-character path returns 301, then 300, which
    // fits and ends the loop.
    const DWORD length = ::GetFinalPathNameByHandleW(
        file, out.data(), static_cast<DWORD>(out.size()), VOLUME_NAME_DOS);
    if (length == 0) return wide::last_error();
    if (length < out.size()) {
      out.resize(length);
      return {};
    }
    out.resize(length);
  }
}

std::wstring aside_name(std::wstring_view name) {
  static std::atomic<std::uint64_t> counter{0};
  const std::uint64_t unique = (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 40) ^
                               (::GetTickCount64() << 20) ^ ++counter;
  wchar_t digits[17];
  // Sixteen hex digits and the terminator fill the 17-character buffer.
  std::swprintf(digits, 17, L"%016llx", static_cast<unsigned long long>(unique));
  return L"." + std::wstring(name) + L"." + digits + L".tmp";
}

std::wstring without_device_prefix(std::wstring text) {
  for (const std::wstring_view prefix :
       {std::wstring_view(L"\\\\?\\"), std::wstring_view(L"\\??\\")}) {
    if (!std::wstring_view(text).starts_with(prefix)) continue;
    text.erase(0, prefix.size());
    // Replacing "UNC" with one backslash turns "UNC\host\share" into "\\host\share".
    if (std::wstring_view(text).starts_with(L"UNC\\")) text.replace(0, 3, L"\\");
    return text;
  }
  return text;
}

}  // namespace fennowick::platform::handles
