// libFuzzer target: parsing any text either gives entries or throws dotenv::Error.
#include <cstdint>
#include <string_view>

#include "dotenv/parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    dotenv::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const dotenv::Error&) {
  }
  return 0;
}
