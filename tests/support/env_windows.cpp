#include <windows.h>

#include <cwchar>

#include "platform/wide.hpp"
#include "support/env.hpp"

namespace fennowick::test {

std::vector<std::string> environment_entries() {
  std::vector<std::string> entries;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1)
    entries.push_back(platform::wide::to_utf8(entry));
  ::FreeEnvironmentStringsW(block);
  return entries;
}

// The wide block, which the program reads through GetEnvironmentVariableW.
void set_env(const std::string& name, const std::optional<std::string>& value) {
  const std::wstring wide_value = value ? platform::wide::from_utf8(*value) : std::wstring();
  ::SetEnvironmentVariableW(platform::wide::from_utf8(name).c_str(),
                            value ? wide_value.c_str() : nullptr);
}

}  // namespace fennowick::test
