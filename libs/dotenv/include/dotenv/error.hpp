#pragma once

#include <stdexcept>

namespace dotenv {

/// A malformed .env entry; `what()` names the line and the fault.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A .env file that cannot be read; `what()` names the path and the cause.
class ReadError : public Error {
 public:
  using Error::Error;
};

}  // namespace dotenv
