#pragma once

#include <stdexcept>
#include <string>

namespace prompt {

/// A prompt that cannot run (standard input is not a terminal, a select without items).
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The user left a prompt with Esc or Ctrl-C (or its input closed); the terminal is restored.
class Aborted : public Error {
 public:
  Aborted() : Error("the prompt was aborted") {}
};

}  // namespace prompt
