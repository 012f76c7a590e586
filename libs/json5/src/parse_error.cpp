/*
 * Builds ParseError messages and the throwing helpers that turn byte offsets into positions.
 */
#include "json5/parse_error.hpp"

#include "fail.hpp"

namespace json5 {

// The base is built first, so fault is read for what() before it is moved into fault_.
ParseError::ParseError(std::string fault, Position where)
    : std::runtime_error(fault + at_position(where)), fault_(std::move(fault)), where_(where) {}

namespace detail {

void fail(std::string_view text, std::size_t offset, std::string fault) {
  throw ParseError(std::move(fault), position_at(text, offset));
}

void fail_expected(std::string_view text, std::size_t offset, std::string_view what) {
  const std::string prefix =
      offset >= text.size() ? "unexpected end of input, expected " : "expected ";
  fail(text, offset, prefix + std::string(what));
}

}  // namespace detail
}  // namespace json5
