#include "templates/registry.hpp"

#include "utils/error.hpp"

#include <fmt/format.h>
#include <json5/json5.hpp>

namespace fennowick::templates::remote {
namespace {

using json5::Kind;
using json5::Position;
using json5::Value;

[[noreturn]] void fail(std::string_view fault, Position where) {
  throw Error(std::string(fault) + json5::at_position(where));
}

// Where a strict reader stands when it finds a value of the wrong type: after
// a scalar it has read, just before an array or object it has only peeked at.
Position type_error_position(const Value& value) {
  if (value.kind() != Kind::array && value.kind() != Kind::object) return value.end;
  return {value.begin.line, value.begin.column - 1};
}

[[noreturn]] void fail_type(const Value& value, std::string_view expected) {
  fail(fmt::format("invalid type: {}, expected {}", json5::unexpected(value), expected),
       type_error_position(value));
}

const Value::Object& expect_object(const Value& value, std::string_view expected) {
  if (value.kind() != Kind::object) fail_type(value, expected);
  return value.object();
}

std::string read_string(const Value& value) {
  if (value.kind() != Kind::string) fail_type(value, "a string");
  return value.string();
}

// Null reads as absent.
std::optional<std::string> read_optional_string(const Value& value) {
  if (value.kind() == Kind::null) return std::nullopt;
  return read_string(value);
}

std::optional<std::map<std::string, std::string>> read_checksums(const Value& value) {
  if (value.kind() == Kind::null) return std::nullopt;
  std::map<std::string, std::string> checksums;
  for (const auto& member : expect_object(value, "a map")) {
    checksums.insert_or_assign(member.key, read_string(member.value));
  }
  return checksums;
}

// Marks a field as seen; a second sighting is an error at its key.
void see_once(bool& seen, const json5::Member& member) {
  if (seen) fail(fmt::format("duplicate field `{}`", member.key), member.key_end);
  seen = true;
}

ProviderRegistryEntry read_entry(const Value& value) {
  ProviderRegistryEntry entry;
  bool path = false, checksums = false, name = false, url = false;
  for (const auto& member : expect_object(value, "struct ProviderRegistryEntry")) {
    if (member.key == "path") {
      see_once(path, member);
      entry.path = read_string(member.value);
    } else if (member.key == "checksums") {
      see_once(checksums, member);
      entry.checksums = read_checksums(member.value);
    } else if (member.key == "name") {
      see_once(name, member);
      entry.name = read_optional_string(member.value);
    } else if (member.key == "url") {
      see_once(url, member);
      entry.url = read_optional_string(member.value);
    }
  }
  if (!path) fail("missing field `path`", value.end);
  return entry;
}

std::map<std::string, ProviderRegistryEntry> read_providers(const Value& value) {
  std::map<std::string, ProviderRegistryEntry> providers;
  for (const auto& member : expect_object(value, "a map")) {
    providers.insert_or_assign(member.key, read_entry(member.value));
  }
  return providers;
}

Registry read_registry(const Value& document) {
  Registry registry;
  bool providers = false;
  for (const auto& member : expect_object(document, "struct Registry")) {
    if (member.key != "providers") continue;
    see_once(providers, member);
    registry.providers = read_providers(member.value);
  }
  if (!providers) fail("missing field `providers`", document.end);
  return registry;
}

}  // namespace

std::optional<std::string> ProviderRegistryEntry::checksum(std::string_view file) const {
  if (!checksums) return std::nullopt;
  const auto it = checksums->find(std::string(file));
  if (it == checksums->end()) return std::nullopt;
  return it->second;
}

Registry parse_registry(std::string_view text) {
  json5::Value document;
  try {
    document = json5::parse(text, json5::Grammar::strict_json);
  } catch (const json5::ParseError& e) {
    throw Error(e.what());
  }
  return read_registry(document);
}

Registry fetch_registry(std::string_view url) {
  return fetch_registry(url, registry_policy());
}

Registry fetch_registry(std::string_view url, const FetchPolicy& policy) {
  std::string text;
  try {
    text = fetch(url, policy);
  } catch (const std::exception& e) {
    throw Error(fmt::format("Failed to fetch registry from {}: {}", url, e.what()));
  }
  try {
    return parse_registry(text);
  } catch (const std::exception& e) {
    throw Error(fmt::format("Failed to parse registry JSON from {}: {}", url, e.what()));
  }
}

}  // namespace fennowick::templates::remote
