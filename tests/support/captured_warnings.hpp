// The warnings a piece of code reports in a run that is not interactive.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/captured_stderr.hpp"
#include "utils/logs.hpp"

namespace fennowick::test {

/// The warning records `body` writes, without their "[ WARN] " tag, in order. Sets the
/// process's log settings and sends standard error to a file in `dir`: use it in a fresh
/// process.
inline std::vector<std::string> warnings_of(const TempDir& dir, const std::function<void()>& body) {
  utils::logs::init({false, utils::logs::Level::info});
  std::istringstream lines(captured_stderr(dir, body));
  std::vector<std::string> warnings;
  constexpr std::string_view TAG = "[ WARN] ";
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(TAG)) warnings.push_back(line.substr(TAG.size()));
  }
  return warnings;
}

}  // namespace fennowick::test
