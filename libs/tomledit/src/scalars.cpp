/*
 * Validates TOML numbers, dates and times without keeping their values. scan_number_or_datetime
 * looks a few bytes ahead to choose between a date, a bare time and a number. Dates and times go
 * through read_fields, which reads fixed-width digit fields and checks each against its range.
 * Numbers go through scan_digits, which enforces where underscores may stand and tracks 64-bit
 * overflow, followed by range checks on the result. Each failure is reported through the cursor,
 * at the field or literal it concerns.
 */
#include "scalars.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace tomledit::detail {

namespace {

bool is_digit(char byte) {
  return byte >= '0' && byte <= '9';
}

int digit_value(char byte, int base) {
  int value = -1;
  if (is_digit(byte))
    value = byte - '0';
  else if (byte >= 'a' && byte <= 'f')
    value = byte - 'a' + 10;
  else if (byte >= 'A' && byte <= 'F')
    value = byte - 'A' + 10;
  // A digit beyond the base is rejected: '9' in base 8 gives 9, and 'a' in base 10 gives 10, so
  // both return -1.
  return value < base ? value : -1;
}

// Once overflow is set, value has wrapped modulo 2^64, so callers must look at overflow before
// value.
struct Digits {
  std::uint64_t value = 0;
  bool overflow = false;
};

// Reads digits of `base` with single underscores between them; `where` names the place in a
// message ("in the exponent").
Digits scan_digits(Cursor& cursor, int base, const char* where) {
  Digits digits;
  // The first byte must be a digit, which rejects a leading underscore.
  if (digit_value(cursor.peek(), base) < 0) {
    cursor.fail(std::string("expected a digit ") + where + ", found " + cursor.describe_here());
  }
  for (;;) {
    int value = digit_value(cursor.peek(), base);
    if (value >= 0) {
      auto next =
          digits.value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(value);
      // This tests whether value * base + digit would exceed the maximum, without overflowing. In
      // base 10 with value 1844674407370955161, the bound (max - 6) / 10 is 1844674407370955160,
      // so digit 6 overflows. With digit 5 the bound is 1844674407370955161, which is not
      // exceeded, and the result is exactly the maximum.
      if (digits.value > (std::numeric_limits<std::uint64_t>::max() - value) / base) {
        digits.overflow = true;
      }
      digits.value = next;
      cursor.advance();
    } else if (cursor.peek() == '_') {
      // An underscore is reached only after a digit, and it must be followed by one. So both
      // `1__2` and `1_` fail.
      if (digit_value(cursor.peek(1), base) < 0)
        cursor.fail("an underscore must stand between digits");
      cursor.advance();
    } else {
      return digits;
    }
  }
}

// Reads exactly `count` decimal digits with no underscores and returns their value.
unsigned read_fixed(Cursor& cursor, int count, const char* field) {
  unsigned value = 0;
  for (int i = 0; i < count; ++i) {
    if (!is_digit(cursor.peek())) {
      cursor.fail("expected a " + std::to_string(count) + "-digit " + field + ", found " +
                  cursor.describe_here());
    }
    value = value * 10 + static_cast<unsigned>(cursor.peek() - '0');
    cursor.advance();
  }
  return value;
}

void expect(Cursor& cursor, char separator, const char* what) {
  if (cursor.peek() != separator) {
    cursor.fail(std::string("expected `") + separator + "` " + what + ", found " +
                cursor.describe_here());
  }
  cursor.advance();
}

void check_range(const Cursor& cursor, std::size_t at, unsigned value, unsigned low, unsigned high,
                 const char* field) {
  if (value < low || value > high) {
    // The failure points at the start of the field, given by `at`, rather than at the cursor.
    cursor.fail_at(at, std::string(field) + " " + std::to_string(value) + " is out of range");
  }
}

unsigned days_in_month(unsigned year, unsigned month) {
  static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // This is the Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // month is 1 to 12 here, because read_fields has already checked it.
  return month == 2 && leap ? 29 : days[month - 1];
}

struct Field {
  int digits;
  const char* name;
  unsigned low;
  unsigned high;
};

// Reads fixed-width fields joined by `separator` (2023-02-28, 07:32:00), each within its range.
template <std::size_t count>
std::array<unsigned, count> read_fields(Cursor& cursor, const Field (&fields)[count],
                                        char separator) {
  std::array<unsigned, count> values{};
  for (std::size_t i = 0; i < count; ++i) {
    // The message names the field before the separator, e.g. "expected `-` after the year".
    if (i > 0) expect(cursor, separator, (std::string("after the ") + fields[i - 1].name).c_str());
    std::size_t at = cursor.pos();
    values[i] = read_fixed(cursor, fields[i].digits, fields[i].name);
    check_range(cursor, at, values[i], fields[i].low, fields[i].high, fields[i].name);
  }
  return values;
}

// HH:MM:SS with an optional fraction.
void scan_time(Cursor& cursor) {
  // A second of 60 is accepted, which allows a leap second.
  read_fields(cursor, {{2, "hour", 0, 23}, {2, "minute", 0, 59}, {2, "second", 0, 60}}, ':');
  if (cursor.peek() == '.') {
    cursor.advance();
    if (!is_digit(cursor.peek()))
      cursor.fail("expected a digit after the decimal point of the seconds");
    while (is_digit(cursor.peek()))
      cursor.advance();
  }
}

void scan_offset(Cursor& cursor) {
  // The offset is optional: a byte other than Z, z, + or - leaves the cursor in place and yields a
  // local date-time.
  char sign = cursor.peek();
  if (sign == 'Z' || sign == 'z') {
    cursor.advance();
  } else if (sign == '+' || sign == '-') {
    cursor.advance();
    read_fields(cursor, {{2, "offset hour", 0, 23}, {2, "offset minute", 0, 59}}, ':');
  }
}

bool time_follows_space(const Cursor& cursor) {
  // A space joins a date and a time only when `HH:` follows it. Otherwise it ends the value, as in
  // `d = 1979-05-27 # note`.
  return cursor.peek() == ' ' && is_digit(cursor.peek(1)) && is_digit(cursor.peek(2)) &&
         cursor.peek(3) == ':';
}

void scan_datetime(Cursor& cursor) {
  std::size_t at = cursor.pos();
  auto [year, month, day] =
      read_fields(cursor, {{4, "year", 0, 9999}, {2, "month", 1, 12}, {2, "day", 1, 31}}, '-');
  // The day is checked again against its month, at offset 8 where the day field of YYYY-MM-DD
  // starts. For 2023-02-29 the limit is 28, so it fails.
  check_range(cursor, at + 8, day, 1, days_in_month(year, month), "day");
  if (cursor.peek() == 'T' || cursor.peek() == 't' || time_follows_space(cursor)) {
    // This skips the T, t or space.
    cursor.advance();
    scan_time(cursor);
    // An offset is read only after a full date-time; a bare time is handled elsewhere and never
    // reaches this call.
    scan_offset(cursor);
  }
}

// Whether a float literal is too large for a double; one too small rounds to zero as usual.
bool too_large_for_double(std::string_view literal) {
  std::string digits;
  for (char byte : literal) {
    // Underscores, plus signs and a leading minus are removed, so from_chars gets only digits, a
    // point and an exponent.
    if (byte != '_' && byte != '+') digits += byte;
  }
  if (!digits.empty() && digits.front() == '-') digits.erase(0, 1);
  double value = 0;
  auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec != std::errc::result_out_of_range) return false;
  // Out of range either way: too large when the leading digit stands at a power of ten >= 0.
  std::size_t e = digits.find_first_of("eE");
  std::string_view mantissa = std::string_view(digits).substr(0, e);
  long exponent = 0;
  if (e != std::string::npos) {
    std::string_view text = std::string_view(digits).substr(e + 1);
    if (std::from_chars(text.data(), text.data() + text.size(), exponent).ec != std::errc{}) {
      // An exponent too large for a long is saturated, with its sign, to half the long maximum, so
      // lead + exponent cannot overflow.
      exponent = (text.starts_with('-') ? -1 : 1) * (std::numeric_limits<long>::max() / 2);
    }
  }
  std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  std::size_t first = mantissa.find_first_of("123456789");
  // lead is the power of ten of the first nonzero digit. For "123.4", first 0 and point 3 give 2.
  // For "0.005", first 4 and point 1 give -3. So "0.005e400" gives 397, which is too large, while
  // "1e-400" gives -400, which rounds to zero.
  long lead =
      first < point ? static_cast<long>(point - first - 1) : -static_cast<long>(first - point);
  return lead + exponent >= 0;
}

void fail_out_of_range(const Cursor& cursor, std::size_t at) {
  cursor.fail_at(at, "integer " + std::string(cursor.since(at)) + " does not fit in 64 bits");
}

void scan_number(Cursor& cursor) {
  std::size_t at = cursor.pos();
  bool negative = cursor.peek() == '-';
  bool signed_ = negative || cursor.peek() == '+';
  if (signed_) cursor.advance();
  // inf and nan may follow a sign, and nothing more is read for them.
  if (cursor.starts_with("inf") || cursor.starts_with("nan")) {
    cursor.advance(3);
    return;
  }
  char prefix = cursor.peek(1);
  if (cursor.peek() == '0' && (prefix == 'x' || prefix == 'o' || prefix == 'b')) {
    // The failure points at the sign.
    if (signed_) cursor.fail_at(at, "a hexadecimal, octal or binary integer cannot have a sign");
    cursor.advance(2);
    int base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : 2;
    Digits digits = scan_digits(cursor, base, "after the base prefix");
    // Without a sign, the allowed range is 0 to the int64 maximum, so 0xFFFFFFFFFFFFFFFF fails.
    if (digits.overflow || digits.value > std::numeric_limits<std::int64_t>::max()) {
      fail_out_of_range(cursor, at);
    }
    return;
  }
  // Rejects `007` and `0_1`, but a lone `0` or `0.5` passes.
  if (cursor.peek() == '0' && (is_digit(cursor.peek(1)) || cursor.peek(1) == '_')) {
    cursor.fail("leading zeros are not allowed in a number");
  }
  Digits digits = scan_digits(cursor, 10, "in the number");
  bool is_float = false;
  if (cursor.peek() == '.') {
    cursor.advance();
    scan_digits(cursor, 10, "after the decimal point");
    is_float = true;
  }
  if (cursor.peek() == 'e' || cursor.peek() == 'E') {
    cursor.advance();
    if (cursor.peek() == '+' || cursor.peek() == '-') cursor.advance();
    scan_digits(cursor, 10, "in the exponent");
    is_float = true;
  }
  if (is_float && too_large_for_double(cursor.since(at))) {
    cursor.fail_at(at, "float " + std::string(cursor.since(at)) + " is too large for a double");
  }
  // A negative integer may reach a magnitude of 2^63 (-9223372036854775808), while a positive one
  // stops at 2^63 - 1.
  std::uint64_t limit = std::uint64_t{1} << 63;
  if (!is_float && (digits.overflow || digits.value > (negative ? limit : limit - 1))) {
    fail_out_of_range(cursor, at);
  }
}

}  // namespace

void scan_number_or_datetime(Cursor& cursor) {
  // `1979-` starts a date and `07:` starts a time. Everything else, such as `1234` or `-12`, is
  // scanned as a number.
  bool date = is_digit(cursor.peek()) && is_digit(cursor.peek(1)) && is_digit(cursor.peek(2)) &&
              is_digit(cursor.peek(3)) && cursor.peek(4) == '-';
  bool time = is_digit(cursor.peek()) && is_digit(cursor.peek(1)) && cursor.peek(2) == ':';
  if (date)
    scan_datetime(cursor);
  else if (time)
    scan_time(cursor);
  else
    scan_number(cursor);
}

}  // namespace tomledit::detail
