#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace tomledit {

/// Base of every error the editor throws; what() is a complete message.
class Error : public std::runtime_error {
 public:
  /// Builds an error whose what() is `message`.
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

/// A text that is not valid TOML; what() reads "line L, column C: <fault>".
class ParseError : public Error {
 public:
  /// Builds the error for `fault` at 1-based `line` and `column` (column counted in characters).
  ParseError(std::size_t line, std::size_t column, const std::string& fault);

  /// Returns the 1-based line of the fault.
  std::size_t line() const { return line_; }
  /// Returns the 1-based column of the fault, in characters.
  std::size_t column() const { return column_; }
  /// Returns the fault without its position.
  const std::string& fault() const { return fault_; }

 private:
  std::size_t line_;
  std::size_t column_;
  std::string fault_;
};

}  // namespace tomledit
