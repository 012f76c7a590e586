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

// Written text lies near the simple reader's subset far more often than fuzzed text does, so it
// is compared between the readers too.
void check_round_trip(const nlohmann::ordered_json& value) {
  std::string text;
  try {
    text = yamlio::write(value);
  } catch (const yamlio::Error&) {
    return;  // invalid UTF-8 cannot be written
  }
  check_simple_reader(text);
  if (!yamlio::equal(yamlio::parse(text), value)) {
    std::fprintf(stderr, "round trip changed the value:\n%s", text.c_str());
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
  using nlohmann::ordered_json;
  check_round_trip(ordered_json::object({{s, ordered_json::array({s})}}));
  // The shape of a skill's front matter: a nested map of strings beside plain entries.
  check_round_trip(ordered_json::object(
      {{"name", s},
       {"metadata", ordered_json::object({{s, s}, {"list", ordered_json::array({s})}})}}));
  return 0;
}
