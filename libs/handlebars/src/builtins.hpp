#pragma once

#include <string>
#include <utility>
#include <vector>

#include <handlebars/helper.hpp>

namespace hbs::detail {

/// Returns the built-in helpers with their names.
std::vector<std::pair<std::string, Helper>> builtin_helpers();

}  // namespace hbs::detail
