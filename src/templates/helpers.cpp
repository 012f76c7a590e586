/*
 * Implements the template helpers and the text conversions behind them. `for_each_char` splits
 * text into code points, each paired with its original bytes, and `to_lower` and `snake_case`
 * consume those pieces. Case tests combine utf8proc's general category with sorted extra ranges,
 * found by binary search. The data-format helpers either pass the parameter to JSON `dump` and
 * `yamlio::write`, or convert it recursively into toml++ tables and arrays through `emit_toml`.
 * `register_helpers` binds each helper function to its template name on the engine.
 */
#include "templates/helpers.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <sstream>
#include <vector>

#include <toml++/toml.h>
#include <utf8proc.h>
#include <yamlio/write.hpp>

#include "utils/error.hpp"

namespace fennowick::templates::helpers {
namespace {

// One decoded character: its code point (-1 for a byte that is not UTF-8) and its bytes.
struct Char {
  std::int32_t code;
  // A view into the decoded text, so a `Char` is only valid while that text lives; `snake_case`
  // keeps them in a vector that points into its argument.
  std::string_view bytes;
};

template <class Visit>
void for_each_char(std::string_view text, Visit&& visit) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::int32_t code = -1;
    const auto read = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                                       static_cast<utf8proc_ssize_t>(text.size() - pos), &code);
    // A byte utf8proc rejects is taken alone, so "\xFFa" gives {-1, "\xFF"} and then {'a', "a"},
    // and decoding always moves forward.
    const std::size_t length = read > 0 ? static_cast<std::size_t>(read) : 1;
    visit(Char{read > 0 ? code : -1, text.substr(pos, length)});
    pos += length;
  }
}

struct Range {
  // Both ends are inclusive.
  std::int32_t first;
  std::int32_t last;
};

// Unicode's Lowercase and Uppercase properties are the letter categories plus these
// Other_Lowercase / Other_Uppercase ranges, which utf8proc does not expose.
constexpr Range OTHER_LOWERCASE[] = {
    {0x00AA, 0x00AA},   {0x00BA, 0x00BA},   {0x02B0, 0x02B8},   {0x02C0, 0x02C1},
    {0x02E0, 0x02E4},   {0x0345, 0x0345},   {0x037A, 0x037A},   {0x10FC, 0x10FC},
    {0x1D2C, 0x1D6A},   {0x1D78, 0x1D78},   {0x1D9B, 0x1DBF},   {0x2071, 0x2071},
    {0x207F, 0x207F},   {0x2090, 0x209C},   {0x2170, 0x217F},   {0x24D0, 0x24E9},
    {0x2C7C, 0x2C7D},   {0xA69C, 0xA69D},   {0xA770, 0xA770},   {0xA7F2, 0xA7F4},
    {0xA7F8, 0xA7F9},   {0xAB5C, 0xAB5F},   {0xAB69, 0xAB69},   {0x10780, 0x10780},
    {0x10783, 0x10785}, {0x10787, 0x107B0}, {0x107B2, 0x107BA}, {0x1E030, 0x1E06D},
};
// Both tables must stay sorted by `first` without overlaps, because `in_ranges` binary-searches
// them.
constexpr Range OTHER_UPPERCASE[] = {
    {0x2160, 0x216F}, {0x24B6, 0x24CF}, {0x1F130, 0x1F149}, {0x1F150, 0x1F169}, {0x1F170, 0x1F189},
};

bool in_ranges(std::span<const Range> ranges, std::int32_t code) {
  // `upper_bound` finds the first range starting after `code`, so only the range before it can
  // hold `code`. For example, 0x2165 lands on {0x24B6, …}, and the previous range {0x2160, 0x216F}
  // contains it.
  const auto it = std::upper_bound(ranges.begin(), ranges.end(), code,
                                   [](std::int32_t c, const Range& r) { return c < r.first; });
  return it != ranges.begin() && code <= std::prev(it)->last;
}

bool is_upper(std::int32_t code) {
  // Invalid bytes (code -1) also take this ASCII branch and are never upper case.
  if (code < 0x80) return code >= 'A' && code <= 'Z';
  return utf8proc_category(code) == UTF8PROC_CATEGORY_LU || in_ranges(OTHER_UPPERCASE, code);
}

bool is_lower(std::int32_t code) {
  // Invalid bytes are never lower case, so they cannot make `snake_case` insert a separator.
  if (code < 0) return false;
  if (code < 0x80) return code >= 'a' && code <= 'z';
  return utf8proc_category(code) == UTF8PROC_CATEGORY_LL || in_ranges(OTHER_LOWERCASE, code);
}

bool is_ascii_digit(std::int32_t code) {
  return code >= '0' && code <= '9';
}

void append_lower(std::string& out, const Char& c) {
  // Undecodable bytes are copied back unchanged.
  if (c.code < 0) {
    out += c.bytes;
    return;
  }
  // The one lower-case mapping longer than a single character: dotted capital I.
  if (c.code == 0x0130) {
    // `utf8proc_tolower` returns a single code point, so this multi-character mapping is written
    // out by hand.
    out += "i\xCC\x87";
    return;
  }
  // Four bytes hold the longest UTF-8 encoding of a single code point.
  utf8proc_uint8_t buffer[4];
  const auto length = utf8proc_encode_char(utf8proc_tolower(c.code), buffer);
  out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// Declared ahead because `emit_toml` and these two converters call each other for nested values.
toml::table to_toml_table(const Json& object);
toml::array to_toml_array(const Json& array);

// Hands the TOML form of `value` to `sink`; throws for what TOML cannot hold.
template <class Sink>
void emit_toml(const Json& value, Sink&& sink) {
  switch (value.type()) {
    case Json::value_t::object:
      sink(to_toml_table(value));
      return;
    case Json::value_t::array:
      sink(to_toml_array(value));
      return;
    case Json::value_t::string:
      sink(value.get_ref<const std::string&>());
      return;
    case Json::value_t::boolean:
      sink(value.get<bool>());
      return;
    case Json::value_t::number_integer:
      sink(value.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      // TOML integers are signed 64-bit, so 9223372036854775807 passes and 9223372036854775808
      // throws.
      if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw Error("TOML cannot represent the integer " + value.dump());
      }
      sink(static_cast<std::int64_t>(number));
      return;
    }
    case Json::value_t::number_float:
      sink(value.get<double>());
      return;
    case Json::value_t::null:
      throw Error("TOML cannot represent a null value");
    // Any remaining JSON type, binary included, ends here.
    default:
      throw Error("TOML cannot represent binary data");
  }
}

toml::table to_toml_table(const Json& object) {
  toml::table table;
  for (const auto& [key, value] : object.items()) {
    emit_toml(value, [&](auto&& node) { table.insert(key, std::forward<decltype(node)>(node)); });
  }
  return table;
}

toml::array to_toml_array(const Json& array) {
  toml::array result;
  result.reserve(array.size());
  for (const Json& value : array) {
    emit_toml(value, [&](auto&& node) { result.push_back(std::forward<decltype(node)>(node)); });
  }
  return result;
}

// The TOML document of `object`, ending with a line break unless empty.
std::string toml_document(const Json& object, const char* helper_name) {
  // The helper name goes into the message, so `toml` reports "{{toml}} helper only supports
  // objects".
  if (!object.is_object()) {
    throw Error(std::string("{{") + helper_name + "}} helper only supports objects");
  }
  std::ostringstream stream;
  stream << toml::toml_formatter{to_toml_table(object)};
  std::string text = std::move(stream).str();
  // An empty object gives empty text with no line break added.
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(blanks);
  // All-blank text trims to an empty view.
  if (first == std::string_view::npos) return {};
  // Both ends are trimmed: "  a = 1\n" gives "a = 1".
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::string text_form(const Json& value) {
  return hbs::text_form(value);
}

std::string to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_char(text, [&](const Char& c) { append_lower(out, c); });
  return out;
}

// For example, "HTTPServer2Go" gives "http_server2_go". S follows upper-case P and is followed by
// lower-case e, and G follows a digit.
std::string snake_case(std::string_view text) {
  std::vector<Char> chars;
  // Characters never outnumber bytes, so this reserve is enough for the vector.
  chars.reserve(text.size());
  for_each_char(text, [&](const Char& c) { chars.push_back(c); });

  std::string out;
  // The extra half is only spare capacity for inserted "_"; the string grows past it if needed.
  out.reserve(text.size() + text.size() / 2);
  const auto ends_with_separator = [&] { return !out.empty() && out.back() == '_'; };
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const Char& c = chars[i];
    if (c.code == ' ' || c.code == '-') {
      // Nothing is written while the output is empty, so leading spaces and hyphens vanish and "
      // -foo" gives "foo".
      if (!out.empty() && !ends_with_separator()) out += '_';
    } else if (c.code == '_') {
      // A literal "_" is kept even at the start; the final trim removes it there.
      if (!ends_with_separator()) out += '_';
    } else if (is_upper(c.code)) {
      bool due = false;
      if (i > 0) {
        const std::int32_t prev = chars[i - 1].code;
        const bool next_lower = i + 1 < chars.size() && is_lower(chars[i + 1].code);
        // A break is due after a lower-case letter or a digit, or at the last capital of an
        // acronym that runs into a lower-case word.
        due = is_lower(prev) || is_ascii_digit(prev) || (is_upper(prev) && next_lower);
      }
      if (due && !ends_with_separator()) out += '_';
      append_lower(out, c);
    } else {
      // Digits, lower-case letters, other symbols and undecodable bytes are copied as they came.
      out += c.bytes;
    }
  }
  const auto first = out.find_first_not_of('_');
  // Output made only of "_" becomes empty.
  if (first == std::string::npos) return {};
  // The tail is cut first, so `first` still points at the right place for the leading cut.
  out.erase(out.find_last_not_of('_') + 1);
  out.erase(0, first);
  return out;
}

void if_eq_helper(hbs::HelperCall& call) {
  const auto side = [&](std::size_t index) {
    return call.has_param(index) ? text_form(call.param(index)) : std::string();
  };
  // The comparison is on text forms, so the number 1 equals the string "1", and a missing
  // parameter matches any value whose text form is empty.
  if (side(0) == side(1)) {
    call.render_block();
  } else {
    call.render_inverse();
  }
}

void if_defined_helper(hbs::HelperCall& call) {
  // Only absence and null take the inverse branch; false, 0 and "" count as defined.
  if (call.has_param(0) && !call.param(0).is_null()) {
    call.render_block();
  } else {
    call.render_inverse();
  }
}

void json_helper(hbs::HelperCall& call) {
  call.write(call.require_param(0).dump());
}

void toml_helper(hbs::HelperCall& call) {
  call.write(toml_document(call.require_param(0), "toml"));
}

void toml_inline_helper(hbs::HelperCall& call) {
  const std::string document = toml_document(call.require_param(0), "toml-inline");
  // With {"a":1}, the document "a = 1\n" becomes "{ a = 1 }".
  std::string out = "{ ";
  out += trim(document);
  out += " }";
  call.write(out);
}

void yaml_helper(hbs::HelperCall& call) {
  call.write(yamlio::write(call.require_param(0)));
}

void snake_case_helper(hbs::HelperCall& call) {
  const Json& value = call.require_param(0);
  // Any non-string parameter is rejected before conversion, so numbers are never turned into snake
  // case.
  if (!value.is_string()) throw Error("{{snake-case}} helper only supports strings");
  call.write(snake_case(value.get_ref<const std::string&>()));
}

void register_helpers(hbs::Engine& engine) {
  // These names are the ones templates use; each binding is the plain function, with no per-call
  // state.
  engine.register_helper("ifEq", if_eq_helper);
  engine.register_helper("ifDefined", if_defined_helper);
  engine.register_helper("json", json_helper);
  engine.register_helper("toml", toml_helper);
  engine.register_helper("toml-inline", toml_inline_helper);
  engine.register_helper("yaml", yaml_helper);
  engine.register_helper("snake-case", snake_case_helper);
}

}  // namespace fennowick::templates::helpers
