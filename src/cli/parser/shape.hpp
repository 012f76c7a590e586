// The words of a command line as CLI11 should read them. CLI11 takes the word after an option
// as its value even when that word is an option itself, takes the next word for an empty
// attached value ("--env="), keeps the "=" of a short form ("-d=x"), drops the words after
// "--" where no positional can take them, takes "--flag=true", and names `-V` after a command
// by its long name; this reading refuses or rewrites those words first.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "cli/parser/parse_report.hpp"
#include "cli/parser/parser_fwd.hpp"

namespace fennowick::cli {

/// The words of a command line, the program's name first.
using Words = std::vector<std::string>;

/// `argv` with every attached value as a word of its own after its option ("--env=" becomes
/// "--env" and an empty word, "-fd=x" becomes "-fd" and "x"), or the report of the first word
/// the tree `top` refuses: an argument that is not UTF-8 text, a value given to a flag, an
/// option word where a value belongs, an empty value for an option that needs a path or one
/// of its listed values, or a word after "--" that nothing takes.
std::variant<Words, ParseReport> shaped_words(const CLI::App& top, int argc,
                                              const char* const* argv);

}  // namespace fennowick::cli
