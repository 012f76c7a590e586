#pragma once

#include <cstddef>

namespace yamlio {

/// Mappings and sequences nested deeper than this (the outermost one is level 1) are refused by
/// parse() and write() alike, so that whatever one writes the other reads back. The same number
/// bounds every reader and writer of the project.
inline constexpr std::size_t max_depth = 128;

}  // namespace yamlio
