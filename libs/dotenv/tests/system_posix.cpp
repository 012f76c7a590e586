/*
 * Implements the test helpers on POSIX with setenv, unsetenv and strerror; setenv's final 1
 * replaces an existing value.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "system.hpp"

namespace dotenv::test {

void set_env(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void unset_env(const std::string& name) {
  ::unsetenv(name.c_str());
}

std::string missing_file_message() {
  return std::strerror(ENOENT);
}

}  // namespace dotenv::test
