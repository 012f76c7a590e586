// libFuzzer target: every reader call either succeeds or throws yamlio::Error, whatever is read or
// given as a string writes back to YAML that reads as the same value, and whatever the simple
// reader takes, the full reader reads as the same value in the same key order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "yamlio/equal.hpp"
#include "yamlio/front_matter.hpp"
#include "yamlio/parse.hpp"
#include "yamlio/write.hpp"

// Internal: the two readers behind parse().
#include "../src/parse_at.hpp"
#include "../src/simple_reader.hpp"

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

void check_simple_reader(std::string_view text) {
  std::optional<nlohmann::ordered_json> simple = yamlio::detail::read_simple(text);
  if (!simple) return;
  nlohmann::ordered_json full;
  try {
    full = yamlio::detail::parse_full(text, 1);
  } catch (const yamlio::Error& e) {
    std::fprintf(stderr, "the simple reader took a text the full reader refuses (%s)\n", e.what());
    std::abort();
  }
  if (!yamlio::equal(*simple, full) || simple->dump() != full.dump()) {
    std::fprintf(stderr, "the readers differ:\nsimple %s\nfull   %s\n", simple->dump().c_str(),
                 full.dump().c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  check_simple_reader(text);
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
