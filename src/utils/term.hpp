// CI mode and the interactive test.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace fennowick::utils::term {

/// Stores the process-wide CI flag; written once by the main body.
void set_ci_mode(bool on);

/// The process-wide CI flag (false until set).
bool ci_mode();

/// Whether a FENNOWICK_CI value turns CI mode on: "1", "yes" or "true" in
/// any letter case, nothing trimmed.
bool ci_value_enables(std::optional<std::string_view> value);

/// True when CI mode is off and both standard input (where the answers come from) and standard
/// error (where the prompts are drawn) are terminals as the prompt kit counts one (on Windows,
/// a console or an MSYS or Cygwin terminal's pipe); computed anew on each call, safe from any
/// thread.
bool is_interactive();

/// Whether listings and views are drawn as prompt-kit lines: in an interactive run whose
/// standard output is a terminal too. Otherwise they print their plain form to standard
/// output, which then holds a file or a pipe that wants the rows.
bool views_at_terminal();

/// The width that text for standard output is laid out in: the terminal window's columns when
/// standard output is a terminal, else 80.
std::size_t output_columns();

}  // namespace fennowick::utils::term
