// A general TOML writer over toml++ tables, the oracle the hand-laid writers
// are checked against.
#pragma once

#include <string>

#include <toml++/toml.h>

namespace fennowick::test {

/// `table` as TOML text: its plain values first, then one header per
/// sub-table that holds plain values or nothing (a table holding only tables
/// gets no header of its own), tables separated by an empty line; ends with
/// a line break unless empty. Never fails.
std::string format_toml(const toml::table& table);

}  // namespace fennowick::test
