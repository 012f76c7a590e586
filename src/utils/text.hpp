// Small text helpers shared across modules. Texts are UTF-8; a byte that does not begin a
// well-formed character counts as one character that is not white space.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fennowick::utils::text {

/// Whether `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

/// `text` with the ASCII letters A to Z lower-cased; every other byte stays.
std::string ascii_lower(std::string text);

/// The text of each element of `items` (`text_of(element)`, the element
/// itself by default) with `separator` between them; empty for no elements.
template <class Range, class TextOf = std::identity>
std::string join(const Range& items, std::string_view separator, TextOf text_of = {}) {
  std::string joined;
  bool first = true;
  for (const auto& item : items) {
    if (!first) joined += separator;
    joined += std::invoke(text_of, item);
    first = false;
  }
  return joined;
}

/// The pieces of `pieces` that are not empty with `separator` between them; empty when every
/// piece is.
std::string join_non_empty(const std::vector<std::string>& pieces, std::string_view separator);

/// Whether `c` has the Unicode White_Space property.
bool is_white_space(char32_t c);

/// `text` without its leading and trailing white space.
std::string_view trim(std::string_view text);

/// The words of `text`: the runs between white space, in order; none for a blank text.
std::vector<std::string_view> split_white_space(std::string_view text);

/// The number of characters (Unicode scalar values) in `text`.
std::size_t char_count(std::string_view text);

/// The first `count` characters of `text` (all of it when it is shorter).
std::string_view first_chars(std::string_view text, std::size_t count);

/// Whether `text` holds a control character: a byte below 0x20, DEL, or one of U+0080 to U+009F.
bool has_control(std::string_view text);

/// `text` as it may be shown on a terminal: every control character written out visibly, so
/// that text from files or the network cannot move the cursor, retitle the window or clear the
/// screen. ESC reads `\e`; NUL, tab, line feed and carriage return read `\0`, `\t`, `\n`, `\r`;
/// any other control byte, and any byte that is not UTF-8, reads `\xNN`; U+0080 to U+009F read
/// `\u{NN}`, and so do the invisible format characters that reorder or join the text around them
/// (U+200B to U+200F, U+202A to U+202E, U+2066 to U+2069, U+FEFF: `ab` and `a\u{200b}b` would
/// otherwise look the same). Everything else stays as it is.
std::string visible(std::string_view text);

/// `visible` of `text` but for its line feeds and tabs, which stay the layout they are: for
/// texts of more than one line (a report, a note's body, a file shown whole).
std::string visible_lines(std::string_view text);

}  // namespace fennowick::utils::text
