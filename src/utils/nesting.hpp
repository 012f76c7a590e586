// The one nesting limit of every reader and writer of the program.
#pragma once

#include <cstddef>
#include <string_view>

namespace fennowick::utils::nesting {

/// Arrays, objects, tables, mappings and sequences nested deeper than this (the outermost one is
/// level 1) are refused by every reader and writer: the JSON, JSON5, JSONC, TOML and YAML ones
/// hold the same number, so whatever one of them reads another can write and read back.
inline constexpr std::size_t max_depth = 128;

/// Throws an `Error` "nesting deeper than 128 levels at line {l} column {c}" when the TOML `text`
/// nests deeper than max_depth, before a reader without such a limit runs out of stack on it.
/// Any other fault of the text is left to that reader: this check says nothing about it.
void check_toml(std::string_view text);

}  // namespace fennowick::utils::nesting
