// libFuzzer target: any input either fails with a ParseError or parses, prints back unchanged,
// and still parses after every entry is replaced, copied into an empty document and removed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <tomledit/document.hpp>

namespace {

void must_parse(const std::string& text) {
  try {
    tomledit::Document::parse(text);
  } catch (const tomledit::ParseError&) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<tomledit::Document> parsed;
  try {
    parsed.emplace(tomledit::Document::parse(text));
  } catch (const tomledit::ParseError&) {
    return 0;
  }
  tomledit::Document& document = *parsed;
  if (document.to_string() != text) __builtin_trap();
  const tomledit::Document source = document;
  tomledit::Document rebuilt = tomledit::Document::parse("");
  for (const std::string& key : source.top_level_keys()) {
    document.replace(key, source);
    rebuilt.insert(key, source);
  }
  must_parse(document.to_string());
  must_parse(rebuilt.to_string());
  for (const std::string& key : source.top_level_keys())
    document.remove(key);
  must_parse(document.to_string());
  return 0;
}
