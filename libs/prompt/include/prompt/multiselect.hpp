#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <prompt/error.hpp>
#include <prompt/item.hpp>

namespace prompt {

/// Whether a multi-select may be submitted with nothing chosen.
enum class Requirement { none, at_least_one };

/// How a multi-select behaves.
struct MultiSelectOptions {
  Requirement requirement = Requirement::none;
  std::size_t max_rows = 0;  ///< item rows shown at a time; 0 shows all; capped to the terminal
};

/// Asks for any number of the items, those whose values are in `initial` chosen at first:
/// arrows or j/k move, Home and End go to the first and last item, PgUp and PgDn a page of
/// rows, Space toggles, `a` toggles all, Enter returns the chosen values in item order. With
/// Requirement::at_least_one, Enter on an empty choice shows a warning instead. Without cursor
/// movement (TERM=dumb) the items are numbered and typed numbers choose ("0": none, an empty line:
/// the initial choice). Throws Aborted on Esc or Ctrl-C, Error when stdin is not a terminal.
std::vector<std::string> multiselect(std::string_view message, const std::vector<Item>& items,
                                     const std::vector<std::string>& initial,
                                     MultiSelectOptions options = {});

}  // namespace prompt
