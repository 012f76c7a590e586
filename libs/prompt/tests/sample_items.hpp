#pragma once

#include <string>
#include <vector>

#include <prompt/item.hpp>

// Items and answers shared by the prompt tests.

/// Three flavours, the second with a hint.
inline const std::vector<prompt::Item> flavours = {
    {"vanilla", "Vanilla", ""}, {"mint", "Mint", "fresh"}, {"lemon", "Lemon", ""}};

/// The values joined with commas.
inline std::string join(const std::vector<std::string>& values) {
  std::string out;
  for (const auto& v : values)
    out.append(out.empty() ? "" : ",").append(v);
  return out;
}
