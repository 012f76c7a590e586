// libFuzzer target: both grammars on arbitrary bytes, checked against each other and nlohmann.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <json5/json5.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string strict;
  try {
    strict = json5::parse_json(text, json5::Grammar::strict_json).dump();
  } catch (const json5::ParseError&) {
  }
  std::string loose;
  try {
    loose = json5::parse_json(text, json5::Grammar::json5).dump();
  } catch (const json5::ParseError&) {
  }
  if (strict.empty()) return 0;
  // JSON5 extends JSON, and strict JSON accepted here must read the same in nlohmann.
  if (loose != strict) std::abort();
  if (nlohmann::ordered_json::parse(text, nullptr, false).dump() != strict) std::abort();
  return 0;
}
