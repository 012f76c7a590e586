#pragma once

#include <stdexcept>
#include <string>

#include <json5/position.hpp>

namespace jsonc {

/// Every failure of this library; what() is a complete message.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A text that is not JSONC. what() is "<fault> at line L column C".
class ParseError : public Error {
 public:
  /// Builds the error for `fault` found at `where`.
  ParseError(std::string fault, json5::Position where);

  /// Returns the fault alone, without its position.
  const std::string& fault() const noexcept { return fault_; }
  /// Returns the 1-based line of the fault.
  std::size_t line() const noexcept { return where_.line; }
  /// Returns the column (in characters) of the fault.
  std::size_t column() const noexcept { return where_.column; }

 private:
  std::string fault_;
  json5::Position where_;
};

}  // namespace jsonc
