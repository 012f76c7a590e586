#pragma once

#include <string>
#include <string_view>

#include <prompt/error.hpp>

namespace prompt {

/// Asks for a line of text: the placeholder shows dimmed while the field is empty; Backspace,
/// Delete, Left, Right, Home, End and Ctrl-U edit, stepping by user-perceived character; pasted
/// text is inserted, its line breaks as spaces; Enter returns the text (possibly empty). On a
/// terminal without cursor movement (TERM=dumb) the text is read as a typed line.
/// Throws Aborted on Esc or Ctrl-C, Error when standard input is not a terminal.
std::string input(std::string_view message, std::string_view placeholder = {});

}  // namespace prompt
