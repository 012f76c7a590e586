// The layout of a help page from the plain description of one command:
// about text, usage line, then the commands, arguments and options in
// aligned columns, with the values of value lists and their help texts.
#pragma once

#include <cstddef>
#include <string>

#include "cli/parser/tree.hpp"

namespace fennowick::cli {

/// The help page of `command`, whose command path is `path` ("fennowick deploy"), its texts
/// wrapped between words to lines of at most `columns` characters.
std::string help_layout(const CommandNode& command, const std::string& path, std::size_t columns);

/// "Usage: fennowick deploy [OPTIONS] [PATH]" for `command` at `path`, without a line break.
std::string usage_text(const CommandNode& command, const std::string& path);

}  // namespace fennowick::cli
