#include <windows.h>

#include "support/wine.hpp"

namespace fennowick::test {

// Wine's ntdll exports its version; Windows' does not.
bool under_wine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace fennowick::test
