// Runs a program in a pseudo-terminal, as a person at a console would.
#pragma once

#include <string>
#include <vector>

#include "support/process.hpp"

namespace fennowick::test {

/// Runs `argv` with a pseudo-terminal as its standard input, output and
/// error, types `keys`, and returns everything the terminal showed (in
/// `out`) and the exit status.
RunResult run_in_pty(const std::vector<std::string>& argv, const RunOptions& options = {},
                     const std::string& keys = {});

}  // namespace fennowick::test
