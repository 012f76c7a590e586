#pragma once

#include <stdexcept>
#include <string>

#include <json5/position.hpp>

namespace json5 {

/// A text that does not follow the grammar. what() is "<fault> at line L column C".
class ParseError : public std::runtime_error {
 public:
  /// Builds the error for `fault` (such as "expected ':'") found at `where`.
  ParseError(std::string fault, Position where);

  /// Returns the fault alone, without its position.
  const std::string& fault() const noexcept { return fault_; }
  /// Returns where the fault was found: the offending character, or the last one at end of input.
  Position position() const noexcept { return where_; }
  /// Returns the 1-based line of position().
  std::size_t line() const noexcept { return where_.line; }
  /// Returns the column of position().
  std::size_t column() const noexcept { return where_.column; }

 private:
  std::string fault_;
  Position where_;
};

}  // namespace json5
