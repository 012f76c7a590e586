#pragma once

#include <string>
#include <string_view>

#include "cursor.hpp"

namespace tomledit::detail {

/// Whether a string may span lines (values) or not (keys).
enum class Multiline { allowed, forbidden };

/// Validates the basic or literal string at the cursor (multi-line ones when allowed), moves
/// past it and returns the raw text between single-line quotes (empty for multi-line strings).
/// Appends the decoded text to `decoded` when given. Fails on a bad escape, a control character
/// or a missing closing quote.
std::string_view scan_string(Cursor& cursor, Multiline multiline, std::string* decoded = nullptr);

}  // namespace tomledit::detail
