#include "jsonc/render.hpp"

namespace jsonc {

std::string render_pretty(const nlohmann::ordered_json& value, std::string_view indent,
                          std::string_view newline) {
  // dump() escapes line breaks inside strings, so every '\n' it writes ends a line.
  const std::string text = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') {
      out += newline;
      out += indent;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace jsonc
