#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dotenv/error.hpp"

namespace dotenv {

/// One KEY=VALUE entry, its value unquoted and substituted.
struct Entry {
  std::string key;
  std::string value;

  bool operator==(const Entry&) const = default;
};

/// Returns the entries of a .env text in file order, repeated keys included. `${NAME}` and
/// `$NAME` take the latest earlier entry of that name, else the process environment, else empty
/// text. Throws Error naming the line for a malformed entry.
std::vector<Entry> parse(std::string_view text);

/// Reads and parses a .env file; throws ReadError when it cannot be read and Error (naming the
/// path and line) for a malformed entry.
std::vector<Entry> parse_file(const std::filesystem::path& path);

}  // namespace dotenv
