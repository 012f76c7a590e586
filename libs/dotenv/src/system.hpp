#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The operating-system calls of the library.
namespace dotenv::detail {

/// Returns the process environment's value of a variable, or nullopt when it is unset.
std::optional<std::string> environment_variable(const std::string& name);

/// Returns a file's whole content; throws ReadError naming the path and the cause.
std::string read_file(const std::filesystem::path& path);

}  // namespace dotenv::detail
