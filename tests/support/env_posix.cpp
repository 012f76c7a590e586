/*
 * The POSIX side of the environment helpers works directly on the C library's environment.
 */
#include <cstdlib>

#include "support/env.hpp"

extern char** environ;

namespace fennowick::test {

bool EnvNameLess::operator()(std::string_view a, std::string_view b) const {
  // Names compare byte by byte, so PATH and Path are two variables here.
  return a < b;
}

std::vector<std::string> environment_entries() {
  std::vector<std::string> entries;
  // environ ends at a null pointer; each entry is copied out.
  for (char** entry = environ; *entry != nullptr; ++entry)
    entries.emplace_back(*entry);
  return entries;
}

void set_env(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace fennowick::test
