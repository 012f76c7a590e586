// Commands whose implementation has not landed yet fail with this error.
#pragma once

#include "utils/error.hpp"

#include <string>
#include <string_view>

namespace fennowick::cli {

/// "the `{command}` command is not available in this build yet".
[[noreturn]] inline void command_unavailable(std::string_view command) {
  throw Error("the `" + std::string(command) + "` command is not available in this build yet");
}

}  // namespace fennowick::cli
