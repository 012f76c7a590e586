// Parse errors raised by the add-ons on top of CLI11; the parse runner
// reports them like CLI11's own, with status 2.
#pragma once

#include <string>
#include <utility>

#include <CLI/Error.hpp>

namespace fennowick::cli {

/// A parse error whose message is complete as it stands, with a tip to show under it (empty
/// for none).
class ArgumentError : public CLI::ParseError {
 public:
  explicit ArgumentError(std::string message, std::string tip = {})
      : CLI::ParseError(std::move(message), 2), tip_(std::move(tip)) {}

  /// The tip, or empty.
  const std::string& tip() const { return tip_; }

 private:
  std::string tip_;
};

/// A word the grammar does not accept where it stands.
class UnexpectedArgument : public CLI::ParseError {
 public:
  explicit UnexpectedArgument(std::string word)
      : CLI::ParseError("unexpected argument '" + word + "' found", 2), word_(std::move(word)) {}

  /// The word as typed.
  const std::string& word() const { return word_; }

 private:
  std::string word_;
};

}  // namespace fennowick::cli
