#include <windows.h>

#include "system.hpp"

namespace dotenv::test {

// The library reads the environment through the wide API; ASCII names and values suffice here.
void set_env(const std::string& name, const std::string& value) {
  ::SetEnvironmentVariableA(name.c_str(), value.c_str());
}

void unset_env(const std::string& name) {
  ::SetEnvironmentVariableA(name.c_str(), nullptr);
}

std::string missing_file_message() {
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message(text, length);
  ::LocalFree(text);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message;
}

}  // namespace dotenv::test
