#pragma once

#include <prompt/error.hpp>

#include <string_view>

namespace prompt {

/// Asks a yes/no question starting at `initial`: y and n choose, the arrows switch, Enter
/// returns the choice. Throws Aborted on Esc or Ctrl-C, Error when stdin is not a terminal.
bool confirm(std::string_view message, bool initial);

}  // namespace prompt
