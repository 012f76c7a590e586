// libFuzzer target: parse, print back, edit and parse the result again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <json5/parse.hpp>
#include <jsonc/document.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Records whether strict JSON accepts the input, so that a JSONC rejection of such text can be
  // treated as a failure below.
  bool strict_json = true;
  try {
    json5::parse(text, json5::Grammar::strict_json);
  } catch (const json5::ParseError&) {
    strict_json = false;
  }
  try {
    jsonc::Document doc = jsonc::Document::parse(text);
    // An unedited document must print its input byte for byte; std::abort makes libFuzzer keep the
    // input as a crash.
    if (doc.print() != text) std::abort();
    if (!doc.root() || doc.root()->kind != jsonc::Kind::object) return 0;
    // Both editing paths run on an object root, and the printed result must read back and hold
    // both properties.
    doc.set_property_text("fuzz", "[1, {\"a\": null}]");
    doc.set_property("b", nlohmann::ordered_json::parse(R"({"x": [true]})"));
    const jsonc::Document edited = jsonc::Document::parse(doc.print());
    if (!edited.find_property("fuzz") || !edited.find_property("b")) std::abort();
  } catch (const jsonc::ParseError&) {
    if (strict_json) std::abort();  // JSONC extends JSON
  }
  return 0;
}
