/*
 * Reads one number token into the narrowest Value::Data alternative. read() consumes the sign,
 * then takes the JSON5 words Infinity or NaN, a hexadecimal literal, or a decimal one, each
 * advancing pos_, which the wrapper copies back through end(). Whole decimals become 64-bit
 * integers when they fit. The rest go through std::from_chars as doubles, and an out-of-range
 * result is sorted into overflow or underflow by the decimal place of its first digit.
 */
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include <json5/scalars.hpp>

#include "checks.hpp"
#include "fail.hpp"
#include "unicode.hpp"

namespace json5 {
namespace {

using detail::fail;
using detail::fail_expected;
using detail::hex_value;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

class NumberReader {
 public:
  NumberReader(std::string_view text, std::size_t offset, Grammar grammar, detail::Checks checks)
      : text_(text),
        pos_(offset),
        json5_(grammar == Grammar::json5),
        range_checked_(checks == detail::Checks::full) {}

  Value::Data read() {
    // The sign is kept in negative_ and applied last, so every path parses a magnitude. Strict
    // JSON never takes '+', which then fails in read_decimal as "expected a digit".
    if (peek() == '-') {
      negative_ = true;
      ++pos_;
    } else if (json5_ && peek() == '+') {
      ++pos_;
    }
    if (json5_ && take_word("Infinity")) return sign(std::numeric_limits<double>::infinity());
    if (json5_ && take_word("NaN")) return std::numeric_limits<double>::quiet_NaN();
    // Reached in strict JSON, or in JSON5 when the word is not exactly Infinity or NaN, as in
    // "-Inf".
    if (peek() == 'I' || peek() == 'N') fail_expected(text_, pos_, "a value");
    if (json5_ && peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) return read_hexadecimal();
    return read_decimal();
  }

  std::size_t end() const { return pos_; }

 private:
  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }

  bool take_word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  double sign(double magnitude) const { return negative_ ? -magnitude : magnitude; }

  std::size_t skip_digits() {
    const std::size_t start = pos_;
    while (is_digit(peek()))
      ++pos_;
    return pos_ - start;
  }

  void require_digits() {
    if (skip_digits() == 0) fail_expected(text_, pos_, "a digit");
  }

  Value::Data read_hexadecimal() {
    pos_ += 2;
    std::uint64_t value = 0;
    double approximate = 0;
    bool overflow = false;
    const std::size_t start = pos_;
    for (int digit; (digit = hex_value(peek())) >= 0; ++pos_) {
      // Checked before each shift, since a value above max >> 4 would lose its top bits. In
      // "0x10000000000000000" the seventeenth digit finds 0x1000000000000000 and sets overflow, so
      // the double 2^64 is returned.
      overflow = overflow || value > (std::numeric_limits<std::uint64_t>::max() >> 4);
      value = (value << 4) | static_cast<unsigned>(digit);
      approximate = approximate * 16 + digit;
    }
    if (pos_ == start) fail_expected(text_, pos_, "a hexadecimal digit");
    if (overflow) return sign(approximate);
    return integer(value);
  }

  // Positive magnitudes up to INT64_MAX are int64 and larger ones uint64. A negative magnitude of
  // INT64_MAX + 1, as in "-9223372036854775808", is INT64_MIN, and anything more negative becomes
  // a double.
  Value::Data integer(std::uint64_t magnitude) const {
    constexpr auto int_max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative_) {
      if (magnitude <= int_max) return static_cast<std::int64_t>(magnitude);
      return magnitude;
    }
    if (magnitude <= int_max) return -static_cast<std::int64_t>(magnitude);
    if (magnitude == int_max + 1) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<double>(magnitude);
  }

  Value::Data read_decimal() {
    const std::size_t mantissa = pos_;
    const std::size_t whole_digits = skip_digits();
    // So "0", "0.5" and "0e1" pass while "01" fails at its first zero.
    if (whole_digits > 1 && text_[mantissa] == '0') {
      fail(text_, mantissa, "leading zeros are not allowed");
    }
    bool fractional = false;
    // A fraction without whole digits (".5") and a trailing dot ("5.") are JSON5 only; a lone "."
    // fails in both grammars.
    if (peek() == '.' && (whole_digits > 0 || json5_)) {
      fractional = true;
      ++pos_;
      const std::size_t fraction_digits = skip_digits();
      if (fraction_digits == 0 && (!json5_ || whole_digits == 0))
        fail_expected(text_, pos_, "a digit");
    } else if (whole_digits == 0) {
      fail_expected(text_, pos_, "a digit");
    }
    std::int64_t exponent = 0;
    if (peek() == 'e' || peek() == 'E') {
      // So "1e2" reads as the double 100, not as an integer.
      fractional = true;
      ++pos_;
      exponent = read_exponent();
    }
    if (!fractional) {
      // Magnitudes beyond uint64, such as "18446744073709551616", fail parse_whole and become
      // doubles.
      if (auto whole = parse_whole(mantissa)) return integer(*whole);
    }
    return floating(mantissa, exponent);
  }

  std::int64_t read_exponent() {
    bool negative = false;
    if (peek() == '+' || peek() == '-') negative = text_[pos_++] == '-';
    const std::size_t start = pos_;
    require_digits();
    std::int64_t exponent = 0;
    // Accumulation stops at a billion to stay clear of int64 overflow. The remaining digits are
    // still consumed, since the value only feeds overflows().
    for (std::size_t i = start; i < pos_ && exponent < 1'000'000'000; ++i) {
      exponent = exponent * 10 + (text_[i] - '0');
    }
    return negative ? -exponent : exponent;
  }

  std::optional<std::uint64_t> parse_whole(std::size_t mantissa) const {
    std::uint64_t value = 0;
    const char* first = text_.data() + mantissa;
    const auto [last, error] = std::from_chars(first, text_.data() + pos_, value);
    if (error != std::errc() || last != text_.data() + pos_) return std::nullopt;
    return value;
  }

  double floating(std::size_t mantissa, std::int64_t exponent) const {
    double magnitude = 0;
    const char* first = text_.data() + mantissa;
    const auto [last, error] = std::from_chars(first, text_.data() + pos_, magnitude);
    // out_of_range covers both overflow and underflow. Tiny values become a signed zero; huge ones
    // become infinity, or an error for strict JSON under full checks.
    if (error == std::errc::result_out_of_range) {
      if (!overflows(mantissa, exponent)) return sign(0.0);
      if (!json5_ && range_checked_) fail(text_, mantissa, "number out of range");
      return sign(std::numeric_limits<double>::infinity());
    }
    return sign(magnitude);
  }

  // Whether the number is huge rather than tiny: the decimal exponent of its first non-zero digit.
  bool overflows(std::size_t mantissa, std::int64_t exponent) const {
    std::size_t whole_end = mantissa;
    while (whole_end < pos_ && is_digit(text_[whole_end]))
      ++whole_end;
    // In "123" the '1' is at place 2, and in "0.001" it is at place -3. So "1e400" sums to 400 and
    // overflows, while "1e-400" sums to -400 and underflows.
    std::int64_t place = 0;
    for (std::size_t i = mantissa; i < pos_ && text_[i] != 'e' && text_[i] != 'E'; ++i) {
      if (text_[i] == '.') continue;
      if (text_[i] != '0') {
        place = i < whole_end ? static_cast<std::int64_t>(whole_end - i - 1)
                              : -static_cast<std::int64_t>(i - whole_end);
        break;
      }
    }
    return place + exponent > 0;
  }

  std::string_view text_;
  std::size_t pos_;
  bool json5_;
  bool range_checked_;
  bool negative_ = false;
};

}  // namespace

Value::Data read_number(std::string_view text, std::size_t& offset, Grammar grammar) {
  return detail::read_number(text, offset, grammar, detail::Checks::full);
}

namespace detail {

Value::Data read_number(std::string_view text, std::size_t& offset, Grammar grammar,
                        Checks checks) {
  NumberReader reader(text, offset, grammar, checks);
  Value::Data data = reader.read();
  // Assigned only after a successful read, so a throw leaves the caller's offset unchanged.
  offset = reader.end();
  return data;
}

}  // namespace detail

}  // namespace json5
