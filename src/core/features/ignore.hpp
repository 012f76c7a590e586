// The agent-ignore patterns: `.agentignore` in the application directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "utils/json_fwd.hpp"

namespace fennowick::core::features::ignore {

using Patterns = std::vector<std::string>;

/// `{"ignore": {"patterns": [...]}}` in list order; never fails.
Json template_context(const Patterns& patterns);

/// Every pattern followed by "\n", concatenated; "" for an empty list.
std::string join_patterns(const Patterns& patterns);

/// The non-empty lines of `text` in order, unchanged apart from their line
/// ending ("\n", or "\r\n"; a lone "\r" stays in the line).
Patterns split_patterns(std::string_view text);

/// No item when `.agentignore` in `application_dir` is absent or holds
/// nothing but white space, else one item: its pattern list. Throws the
/// file-system error when the file exists but cannot be read.
std::vector<Patterns> load_ignore_patterns(const std::filesystem::path& application_dir);

}  // namespace fennowick::core::features::ignore
