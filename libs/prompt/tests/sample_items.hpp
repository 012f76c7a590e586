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

/// Items "i1" to "i<count>", labelled "Item 1" and so on.
inline std::vector<prompt::Item> numbered(int count) {
  std::vector<prompt::Item> items;
  for (int i = 1; i <= count; ++i) {
    const std::string number = std::to_string(i);
    items.push_back({std::string("i").append(number), std::string("Item ").append(number), ""});
  }
  return items;
}
