#pragma once

#include <prompt/error.hpp>

#include <string>
#include <string_view>

namespace prompt {

/// Asks for a line of text: the placeholder shows dimmed while the field is empty; Backspace,
/// Delete, Left, Right, Home, End and Ctrl-U edit; Enter returns the text (possibly empty).
/// Throws Aborted on Esc or Ctrl-C, Error when standard input is not a terminal.
std::string input(std::string_view message, std::string_view placeholder = {});

}  // namespace prompt
