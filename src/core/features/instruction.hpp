// The global instruction: `INSTRUCTIONS.md` in the application directory.
#pragma once

#include "utils/json_fwd.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace fennowick::core::features::instruction {

/// `{"instruction": {"content": content}}`; never fails.
Json template_context(std::string_view content);

/// One item: the whole text of `INSTRUCTIONS.md`, exactly as read. Throws
/// the application directory's error, or the file-system error when the
/// file is missing, unreadable or not UTF-8.
std::vector<std::string> load_instruction();

}  // namespace fennowick::core::features::instruction
