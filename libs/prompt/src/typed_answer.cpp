/*
 * Turns a typed line into an answer: normalized trims spaces and lowercases it for comparing
 * words, and numbers reads a list of 1-based item numbers as 0-based positions, rejecting the
 * whole line on any bad part.
 */
#include "typed_answer.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace prompt::typed_answer {

std::string normalized(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  line = line.substr(first, line.find_last_not_of(' ') - first + 1);
  std::string out(line);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<std::vector<std::size_t>> numbers(std::string_view line, std::size_t count) {
  std::vector<std::size_t> out;
  for (;;) {
    const std::size_t start = line.find_first_not_of(" ,");
    // A line of only spaces and commas gives an empty list, not nullopt.
    if (start == std::string_view::npos) return out;
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find_first_of(" ,"), line.size());
    std::size_t number = 0;
    const auto [ptr, ec] = std::from_chars(line.data(), line.data() + end, number);
    // The whole token must be digits in 1..count: "2x", "0" or 4 of 3 reject the line, while
    // repeats are kept.
    if (ec != std::errc() || ptr != line.data() + end || number == 0 || number > count)
      return std::nullopt;
    out.push_back(number - 1);
    line.remove_prefix(end);
  }
}

}  // namespace prompt::typed_answer
