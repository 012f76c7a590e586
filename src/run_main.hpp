// The main body: parse, set up messages, dispatch, report, exit.
#pragma once

namespace fennowick {

/// Runs the program for the process's command line and returns the exit
/// status: 0 on success (also help and version), 1 when the command failed,
/// 2 for an argument error.
int run_main(int argc, const char* const* argv);

}  // namespace fennowick
