#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tomledit::detail {

/// A read position in a TOML text; every fault is raised through it so it carries a position.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  /// Returns whether the whole text has been read.
  bool at_end() const { return pos_ >= text_.size(); }
  /// Returns the byte `ahead` bytes on, or '\0' past the end (check at_end() where NUL matters).
  char peek(std::size_t ahead = 0) const {
    std::size_t at = pos_ + ahead;
    return at < text_.size() ? text_[at] : '\0';
  }
  /// Returns whether the text continues with `prefix`.
  bool starts_with(std::string_view prefix) const { return text_.substr(pos_).starts_with(prefix); }
  /// Returns the current offset.
  std::size_t pos() const { return pos_; }
  /// Moves `n` bytes on.
  void advance(std::size_t n = 1) { pos_ += n; }
  /// Returns the whole text.
  std::string_view text() const { return text_; }
  /// Returns the bytes from `begin` to the current offset.
  std::string_view since(std::size_t begin) const { return text_.substr(begin, pos_ - begin); }

  /// Throws ParseError for `fault` at the current offset.
  [[noreturn]] void fail(const std::string& fault) const { fail_at(pos_, fault); }
  /// Throws ParseError for `fault` at `offset`.
  [[noreturn]] void fail_at(std::size_t offset, const std::string& fault) const;
  /// Returns the character at the current offset for a message: `c`, U+XXXX, or "end of file".
  std::string describe_here() const;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace tomledit::detail
