/*
 * Reads the registry document from strict JSON into provider entries, and fetches it from an
 * address under a download policy. Parsing drops the members `is_read` rejects. Each reader then
 * checks its value's kind and reports a wrong one at the strict reader's position before the
 * bracket. `read_registry`, `read_providers`, `read_entry` and `read_checksums` nest in that
 * order, one per level of the document. `fetch_registry` wraps fetch and parse failures in
 * messages naming the address.
 */
#include "templates/registry.hpp"

#include <algorithm>
#include <initializer_list>

#include <fmt/format.h>
#include <json5/json5.hpp>

#include "utils/error.hpp"
#include "utils/json5_record.hpp"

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
  // Depth 0 is the document's own members, where only "providers" is kept; depth 1 (provider
  // slugs) and depth 3 (checksum file names) keep everything, while depth 2 keeps only the known
  // entry fields.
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

ProviderRegistryEntry read_entry(const Value& value) {
  ProviderRegistryEntry entry;
  std::optional<std::string> path;
  const auto& members = expect_record(value, "struct ProviderRegistryEntry");
  // Each member is matched to its named field; the optional ones stay absent when the entry leaves
  // them out.
  read_fields(members, {
                           field("path", path, read_text),
                           optional_field("checksums", entry.checksums, read_checksums),
                           optional_field("name", entry.name, read_text),
                           optional_field("url", entry.url, read_text),
                       });
  // `path` is the one required field of an entry; a missing one is reported against the entry's
  // value.
  if (!path) fail_missing_field(value, "path");
  entry.path = std::move(*path);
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
  std::optional<std::map<std::string, ProviderRegistryEntry>> providers;
  read_fields(expect_record(document, "struct Registry"),
              {field(REGISTRY_FIELD, providers, read_providers)});
  // A document without "providers" fails, while an empty providers map is accepted.
  if (!providers) fail_missing_field(document, REGISTRY_FIELD);
  return Registry{std::move(*providers)};
}

}  // namespace

std::optional<std::string> ProviderRegistryEntry::checksum(std::string_view file) const {
  // No checksums map at all and a map without this file both give absent.
  if (!checksums) return std::nullopt;
  const auto it = checksums->find(std::string(file));
  if (it == checksums->end()) return std::nullopt;
  return it->second;
}

Registry parse_registry(std::string_view text) {
  // Values nothing reads are checked for syntax only.
  json5::Value document;
  try {
    document = json5::parse(text, json5::Grammar::strict_json, {.keep = is_read});
  } catch (const json5::ParseError& e) {
    // The reader's own message, with its position, becomes the Error text unchanged.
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
    // Fetch and parse failures get different prefixes, so the message tells a network problem from
    // a bad document.
    throw Error(fmt::format("Failed to fetch registry from {}: {}", url, e.what()));
  }
  try {
    return parse_registry(text);
  } catch (const std::exception& e) {
    throw Error(fmt::format("Failed to parse registry JSON from {}: {}", url, e.what()));
  }
}

}  // namespace fennowick::templates::registry
