/*
 * Classifies plain scalar text by form and converts it to a JSON value. classify_plain tries null
 * words, booleans, integers and floats in that order, so a text matching several forms takes the
 * first; plain_value then expects text of the kind it is given and parses numbers with
 * std::from_chars, after removing the prefixes and '+' signs that from_chars does not accept.
 */
#include "scalar.hpp"

#include <charconv>
#include <cstdint>
#include <limits>

namespace yamlio::detail {
namespace {

bool one_of(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words) {
    if (text == word) return true;
  }
  return false;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_octal(char c) {
  return c >= '0' && c <= '7';
}
bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

template <typename Pred>
bool all_of(std::string_view text, Pred pred) {
  // Empty text fails, so '0x', '0o' and '+' are not integers.
  if (text.empty()) return false;
  for (char c : text) {
    if (!pred(c)) return false;
  }
  return true;
}

std::string_view without_sign(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  return text;
}

bool is_integer(std::string_view text) {
  // Hex and octal take no sign: '-0x1' is not an integer.
  if (text.starts_with("0x")) return all_of(text.substr(2), is_hex);
  if (text.starts_with("0o")) return all_of(text.substr(2), is_octal);
  return all_of(without_sign(text), is_digit);
}

std::size_t count_digits(std::string_view text, std::size_t pos) {
  std::size_t start = pos;
  while (pos < text.size() && is_digit(text[pos]))
    ++pos;
  return pos - start;
}

// [-+]? ( \. [0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool is_decimal_float(std::string_view text) {
  text = without_sign(text);
  std::size_t pos = count_digits(text, 0);
  bool has_integer_part = pos > 0;
  if (pos < text.size() && text[pos] == '.') {
    std::size_t fraction = count_digits(text, pos + 1);
    // A lone point fails: '.', '-.' and '.e1'.
    if (!has_integer_part && fraction == 0) return false;
    pos += 1 + fraction;
  } else if (!has_integer_part) {
    return false;
  }
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    std::size_t exponent = count_digits(text, pos);
    // '1e' and '1e+' fail for want of exponent digits.
    if (exponent == 0) return false;
    pos += exponent;
  }
  return pos == text.size();
}

bool is_infinity(std::string_view text) {
  return one_of(without_sign(text), {".inf", ".Inf", ".INF"});
}

bool is_nan(std::string_view text) {
  // Unlike infinity, NaN takes no sign.
  return one_of(text, {".nan", ".NaN", ".NAN"});
}

template <typename T>
std::optional<T> to_number(std::string_view digits, int base) {
  T value{};
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // Overflow and trailing characters both give nullopt, e.g. 18446744073709551616 as uint64.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Keeps values that fit int64 signed, larger ones unsigned, as a JSON reader would.
nlohmann::ordered_json unsigned_value(std::uint64_t value) {
  // So 9223372036854775807 stays signed and 9223372036854775808 is stored unsigned.
  if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(value);
  }
  return value;
}

std::optional<nlohmann::ordered_json> integer_value(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0o")) {
    base = text[1] == 'x' ? 16 : 8;
    text.remove_prefix(2);
  } else if (text[0] == '-') {
    auto value = to_number<std::int64_t>(text, 10);
    if (!value) return std::nullopt;
    return *value;
  } else if (text[0] == '+') {
    text.remove_prefix(1);
  }
  auto value = to_number<std::uint64_t>(text, base);
  if (!value) return std::nullopt;
  return unsigned_value(*value);
}

double float_value(std::string_view text) {
  // Taken from the raw text, it gives the sign of infinity and of an out-of-range result.
  bool negative = text[0] == '-';
  if (is_nan(text)) return std::numeric_limits<double>::quiet_NaN();
  double infinity = std::numeric_limits<double>::infinity();
  if (is_infinity(text)) return negative ? -infinity : infinity;
  std::string_view digits = text[0] == '+' ? text.substr(1) : text;
  double value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Only the exponent can push a decimal out of range: a negative one underflows to zero.
    std::size_t e = text.find_first_of("eE");
    // text[e + 1] exists because a float form needs digits after the e; so '1e-400' gives 0.0 and
    // '-1e400' gives minus infinity.
    bool underflow = e != std::string_view::npos && text[e + 1] == '-';
    double magnitude = underflow ? 0.0 : infinity;
    return negative ? -magnitude : magnitude;
  }
  return value;
}

}  // namespace

bool is_float_text(std::string_view text) {
  return is_decimal_float(text) || is_infinity(text) || is_nan(text);
}

PlainKind classify_plain(std::string_view text) {
  // Empty text is null here, so the other kinds never reach plain_value empty and its helpers may
  // read text[0].
  if (one_of(text, {"", "~", "null", "Null", "NULL"})) return PlainKind::null;
  if (one_of(text, {"true", "True", "TRUE", "false", "False", "FALSE"})) return PlainKind::boolean;
  // Integers come before floats, so '3' is an integer though it also fits the float form.
  if (is_integer(text)) return PlainKind::integer;
  if (is_float_text(text)) return PlainKind::floating;
  return PlainKind::string;
}

std::optional<nlohmann::ordered_json> plain_value(std::string_view text, PlainKind kind) {
  switch (kind) {
    case PlainKind::null:
      return nullptr;
    case PlainKind::boolean:
      // Only boolean text should come here; its first letter decides true or false.
      return text[0] == 't' || text[0] == 'T';
    case PlainKind::integer:
      return integer_value(text);
    case PlainKind::floating:
      return float_value(text);
    case PlainKind::string:
      break;
  }
  return std::string(text);
}

}  // namespace yamlio::detail
