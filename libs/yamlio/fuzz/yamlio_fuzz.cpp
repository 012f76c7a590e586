// libFuzzer target: every reader call either succeeds or throws yamlio::Error, and whatever is
// read or given as a string writes back to YAML that reads as the same value.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "yamlio/equal.hpp"
#include "yamlio/front_matter.hpp"
#include "yamlio/parse.hpp"
#include "yamlio/write.hpp"

namespace {

void check_round_trip(const nlohmann::ordered_json& value) {
  std::string text;
  try {
    text = yamlio::write(value);
  } catch (const yamlio::Error&) {
    return;  // invalid UTF-8 cannot be written
  }
  if (!yamlio::equal(yamlio::parse(text), value)) {
    std::fprintf(stderr, "round trip changed the value:\n%s", text.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    check_round_trip(yamlio::parse(text));
  } catch (const yamlio::Error&) {
  }
  try {
    yamlio::split_front_matter(text);
  } catch (const yamlio::Error&) {
  }
  std::string s(text);
  check_round_trip(nlohmann::ordered_json::object({{s, nlohmann::ordered_json::array({s})}}));
  return 0;
}
