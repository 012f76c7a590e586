#pragma once

#include <string_view>

#include <prompt/error.hpp>

namespace prompt {

/// Asks a yes/no question starting at `initial`: y and n answer at once, the arrows switch,
/// Enter returns the choice (without cursor movement: a typed y, yes, n or no; an empty line
/// keeps `initial`). Throws Aborted on Esc or Ctrl-C, Error when stdin is not a terminal.
bool confirm(std::string_view message, bool initial);

}  // namespace prompt
