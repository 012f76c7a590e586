#pragma once

#include "cursor.hpp"

namespace tomledit::detail {

/// Validates the integer, float (inf and nan included), date, time or date-time at the cursor
/// and moves past it. Fails on a malformed number, an integer outside 64 bits or a field out of
/// range.
void scan_number_or_datetime(Cursor& cursor);

}  // namespace tomledit::detail
