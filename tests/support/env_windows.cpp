/*
 * The Windows side of the environment helpers. Names compare without ASCII case, entries are read
 * from the wide environment block and converted to UTF-8, and changes go through the wide calls.
 */
#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "platform/wide.hpp"
#include "support/env.hpp"

namespace fennowick::test {

namespace {

// ASCII only, as names of variables are in practice.
char folded(char c) {
  // Only a to z are upper-cased; every other byte, UTF-8 ones included, compares as it is.
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool EnvNameLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return folded(x) < folded(y); });
}

std::vector<std::string> environment_entries() {
  std::vector<std::string> entries;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  // The block is a run of NUL-terminated texts ended by an empty one, so each step skips one text
  // and its terminator.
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
