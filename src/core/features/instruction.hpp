// The global instruction: `INSTRUCTIONS.md` in the application directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "utils/json_fwd.hpp"

namespace fennowick::core::features::instruction {

/// `{"instruction": {"content": content}}`; never fails.
Json template_context(std::string_view content);

/// One item: the whole text of `INSTRUCTIONS.md` in `application_dir`,
/// exactly as read. Throws the file-system error when the file is missing,
/// unreadable or not UTF-8.
std::vector<std::string> load_instruction(const std::filesystem::path& application_dir);

}  // namespace fennowick::core::features::instruction
