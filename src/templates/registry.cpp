#include "templates/registry.hpp"

#include "utils/error.hpp"
#include "utils/json5_record.hpp"
#include "utils/json_skip.hpp"

#include <fmt/format.h>
#include <json5/json5.hpp>

#include <algorithm>
#include <initializer_list>

namespace fennowick::templates::registry {
namespace {

using json5::Kind;
using json5::Value;
using namespace utils::json5_record;

constexpr std::string_view REGISTRY_FIELD = "providers";
const std::initializer_list<std::string_view> ENTRY_FIELDS = {"path", "checksums", "name", "url"};

// Whether a member is read: the registry's own field, an entry's fields, and
// everything in the maps between and below them.
bool is_read(std::size_t depth, std::string_view key) {
  if (depth == 0) return key == REGISTRY_FIELD;
  if (depth == 2)
    return std::find(ENTRY_FIELDS.begin(), ENTRY_FIELDS.end(), key) != ENTRY_FIELDS.end();
  return true;
}

// The document is read strictly: a wrong array or object is reported just
// before its bracket, where the reader stands after peeking at it.
const Value::Object& expect_record(const Value& value, std::string_view expected) {
  if (value.kind() != Kind::object)
    fail_invalid_type_at(value, expected, strict_fault_position(value));
  return value.object();
}

std::string read_text(const Value& value) {
  if (value.kind() != Kind::string) {
    fail_invalid_type_at(value, "a string", strict_fault_position(value));
  }
  return value.string();
}

std::map<std::string, std::string> read_checksums(const Value& value) {
  std::map<std::string, std::string> checksums;
  for (const json5::Member& member : expect_record(value, "a map")) {
    checksums.insert_or_assign(member.key, read_text(member.value));
  }
  return checksums;
}

void skip_member(const json5::Member&) {}

ProviderRegistryEntry read_entry(const Value& value) {
  ProviderRegistryEntry entry;
  bool has_path = false;
  const auto& members = expect_record(value, "struct ProviderRegistryEntry");
  for_each_field(
      members, ENTRY_FIELDS,
      [&](std::size_t index, const json5::Member& member) {
        const Value& field = member.value;
        if (index == 0) {
          entry.path = read_text(field);
          has_path = true;
        }
        if (index == 1) entry.checksums = read_optional(field, read_checksums);
        if (index == 2) entry.name = read_optional(field, read_text);
        if (index == 3) entry.url = read_optional(field, read_text);
      },
      skip_member);
  if (!has_path) fail_missing_field(value, "path");
  return entry;
}

std::map<std::string, ProviderRegistryEntry> read_providers(const Value& value) {
  std::map<std::string, ProviderRegistryEntry> providers;
  for (const json5::Member& member : expect_record(value, "a map")) {
    providers.insert_or_assign(member.key, read_entry(member.value));
  }
  return providers;
}

Registry read_registry(const Value& document) {
  Registry registry;
  bool has_providers = false;
  for_each_field(
      expect_record(document, "struct Registry"), {REGISTRY_FIELD},
      [&](std::size_t, const json5::Member& member) {
        registry.providers = read_providers(member.value);
        has_providers = true;
      },
      skip_member);
  if (!has_providers) fail_missing_field(document, REGISTRY_FIELD);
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
  // Values nothing reads are checked for syntax only; the blanks keep every
  // position of the rest for the reader's messages.
  const std::string readable = utils::json_skip::blank_skipped(text, is_read);
  json5::Value document;
  try {
    document = json5::parse(readable, json5::Grammar::strict_json);
  } catch (const json5::ParseError& e) {
    throw Error(e.what());
  }
  return read_registry(document);
}

Registry fetch_registry(std::string_view url) {
  return fetch_registry(url, remote::registry_policy());
}

Registry fetch_registry(std::string_view url, const remote::FetchPolicy& policy) {
  std::string text;
  try {
    text = remote::fetch(url, policy);
  } catch (const std::exception& e) {
    throw Error(fmt::format("Failed to fetch registry from {}: {}", url, e.what()));
  }
  try {
    return parse_registry(text);
  } catch (const std::exception& e) {
    throw Error(fmt::format("Failed to parse registry JSON from {}: {}", url, e.what()));
  }
}

}  // namespace fennowick::templates::registry
