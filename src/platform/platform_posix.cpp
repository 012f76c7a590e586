#include "platform/platform.hpp"

#include <unistd.h>

#include <cstdlib>

namespace fennowick::platform {

bool stdin_is_terminal() {
  return ::isatty(STDIN_FILENO) == 1;
}

bool stderr_is_terminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

std::optional<std::string> env_var(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> user_config_dir() {
  if (auto xdg = env_var("XDG_CONFIG_HOME"); xdg && !xdg->empty()) {
    std::filesystem::path path(*xdg);
    if (path.is_absolute()) return path;
  }
  if (auto home = env_var("HOME"); home && !home->empty()) {
    return std::filesystem::path(*home) / ".config";
  }
  return std::nullopt;
}

}  // namespace fennowick::platform
