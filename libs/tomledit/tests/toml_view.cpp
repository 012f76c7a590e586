/*
 * Test helpers that use toml++ as the reference reader. read_with_tomlpp turns a rejection into an
 * empty optional, and canonical renders a table, or toml++'s reading of a text, as one string that
 * depends only on content, so two documents can be compared by string equality. read_file loads a
 * suite case byte for byte.
 */
#include "toml_view.hpp"

#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace tomledit::testing {

// Only toml::parse_error becomes nullopt; any other exception from toml::parse propagates to the
// caller.
std::optional<toml::table> read_with_tomlpp(std::string_view text) {
  try {
    return toml::parse(text);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

namespace {

// Writes `node` with its type and value only; the source's number formats and positions do not
// show, and nan compares equal to nan.
void write_canonical(const toml::node& node, std::ostream& out) {
  if (const toml::table* table = node.as_table()) {
    out << "{";
    for (const auto& [key, value] : *table) {
      // Keys are written with std::quoted, so a key holding ':' or ',' cannot run into the next
      // entry's text.
      out << std::quoted(key.str()) << ":";
      write_canonical(value, out);
      out << ",";
    }
    out << "}";
  } else if (const toml::array* array = node.as_array()) {
    out << "[";
    for (const toml::node& element : *array) {
      write_canonical(element, out);
      out << ",";
    }
    out << "]";
  } else if (const auto* text = node.as_string()) {
    out << "string:" << std::quoted(text->get());
  } else if (const auto* number = node.as_floating_point()) {
    // Seventeen significant digits tell any two distinct finite doubles apart, so floats that
    // differ in the last bit give different text.
    out << "float:" << std::setprecision(17) << number->get();
  } else {
    // The other scalars (integers, booleans, dates, times) are prefixed with their numeric toml++
    // type code, so for example a boolean and an integer never render alike.
    node.visit([&](const auto& value) {
      if constexpr (toml::is_value<decltype(value)>)
        out << static_cast<int>(value.type()) << ":" << value.get();
    });
  }
}

}  // namespace

std::string canonical(const toml::table& table) {
  std::ostringstream out;
  write_canonical(table, out);
  return out.str();
}

std::string canonical(std::string_view text) {
  try {
    return canonical(toml::parse(text));
  } catch (const toml::parse_error& error) {
    // Output toml++ refuses renders as this marker, which never equals the rendering of a table.
    return "<rejected: " + std::string(error.description()) + ">";
  }
}

std::string read_file(const std::string& path) {
  // Binary mode keeps CRLF and every other byte as stored, which the print-back comparison needs.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace tomledit::testing
