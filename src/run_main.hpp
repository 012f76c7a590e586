// The main body: parse, set up messages, dispatch, report, exit.
#pragma once

namespace fennowick {

/// Runs the program for the process's command line and returns the exit
/// status: 0 on success, 1 when the command failed (argument errors end the
/// process with 2 inside the parser).
int run_main(int argc, const char* const* argv);

}  // namespace fennowick
