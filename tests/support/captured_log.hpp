// What a piece of code reports through the message rule, read in the test's own process.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "utils/logs.hpp"

namespace fennowick::test {

/// The records `body` reports at `level` or more severe, as a run that is not interactive
/// writes them to standard error; nothing reaches standard error meanwhile.
inline std::string captured_log(utils::logs::Level level, const std::function<void()>& body) {
  const utils::logs::Capture capture(level);
  body();
  return capture.text();
}

/// The warning records `body` reports, without their "[ WARN] " tag, in order.
inline std::vector<std::string> warnings_of(const std::function<void()>& body) {
  std::istringstream lines(captured_log(utils::logs::Level::info, body));
  std::vector<std::string> warnings;
  constexpr std::string_view TAG = "[ WARN] ";
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(TAG)) warnings.push_back(line.substr(TAG.size()));
  }
  return warnings;
}

}  // namespace fennowick::test
