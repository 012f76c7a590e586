// Strict JSON whose unwanted values are checked for syntax only: there a number
// of any size and any escape are fine, as nothing reads them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace fennowick::utils::json_skip {

/// Whether the member `key` of an object `depth` containers below the top
/// (0: members of the document itself) is read.
using Keep = std::function<bool(std::size_t depth, std::string_view key)>;

/// `text` with the value of every member that `keep` refuses, when that value
/// is valid strict JSON, replaced by the number 0 and blanks: one blank per
/// character, line breaks kept, so every later line and column stays where it
/// was. Scanning stops at the first syntax fault (or invalid UTF-8, or nesting
/// deeper than a JSON reader allows), leaving the rest unchanged for a reader
/// to report. Never fails.
std::string blank_skipped(std::string_view text, const Keep& keep);

}  // namespace fennowick::utils::json_skip
