#include <windows.h>

#include "platform/wide.hpp"
#include "support/env.hpp"

namespace fennowick::test {

// The wide block, which the program reads through GetEnvironmentVariableW.
void set_env(const std::string& name, const std::optional<std::string>& value) {
  const std::wstring wide_value = value ? platform::wide::from_utf8(*value) : std::wstring();
  ::SetEnvironmentVariableW(platform::wide::from_utf8(name).c_str(),
                            value ? wide_value.c_str() : nullptr);
}

}  // namespace fennowick::test
