#pragma once

#include <string>

namespace prompt {

/// One entry of a selection list: the value returned, the label shown and an optional hint
/// shown dimmed beside it (empty: none).
struct Item {
  std::string value;
  std::string label;
  std::string hint;
};

}  // namespace prompt
