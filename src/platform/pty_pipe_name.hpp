// The name of the pipe an MSYS or Cygwin terminal (mintty) gives a program for a console.
#pragma once

#include <string_view>

namespace fennowick::platform {

/// Whether `name` (a pipe's file name as Windows reports it, UTF-8) has the form
/// `\(cygwin|msys)-<hex>-pty<N>-(from|to)-master`, optionally followed by more text.
bool is_pty_pipe_name(std::string_view name);

}  // namespace fennowick::platform
