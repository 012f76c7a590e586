#pragma once

// Answers typed as a line, for the line mode of terminals without cursor movement.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prompt::typed_answer {

/// The line without surrounding spaces, in lower case (ASCII letters).
std::string normalized(std::string_view line);

/// The item numbers (1 to `count`) in the line, separated by spaces or commas, as positions
/// from 0 in the order typed; nullopt when any part is not such a number.
std::optional<std::vector<std::size_t>> numbers(std::string_view line, std::size_t count);

}  // namespace prompt::typed_answer
