/*
 * Reads the configuration documents from TOML text. Both documents are read into one shape, and
 * the global form then defaults its `features` to empty. Every failure is wrapped first as a
 * deserialize error and, in the file-taking forms, again with the file name.
 */
#include "core/config/toml_reader.hpp"

#include <fmt/format.h>

#include "core/config/toml_feature_reader.hpp"
#include "core/config/toml_values.hpp"
#include "utils/error.hpp"

namespace fennowick::core::config {
namespace {

Providers read_providers(const toml::node& node) {
  Providers providers;
  // Maps each provider name to its features table, reading in document order.
  for (const auto& [key, value] : in_document_order(expect_table(node))) {
    providers.emplace(key->str(), read_features(*value));
  }
  return providers;
}

FeatureMaps read_feature_maps(const toml::node& node) {
  FeatureMaps maps;
  for (const auto& [key, value] : in_document_order(expect_table(node))) {
    maps.emplace(key->str(), read_feature_mode_config(*value));
  }
  return maps;
}

// Both documents share the keys; only the default of `features` differs.
LocalConfig read_document(std::string_view text) {
  // Throws with a position on syntax errors, including a named duplicate key.
  const toml::table root = parse_toml(text);
  LocalConfig doc;
  for (const auto& [key, value] : in_document_order(root)) {
    const auto field = app_config_field(key->str());
    if (!field) continue;
    switch (*field) {
      case AppConfigField::schema:
        doc.schema = read_string(*value);
        break;
      case AppConfigField::features:
        doc.features = read_string_set(*value);
        break;
      case AppConfigField::targets:
        doc.targets = read_string_set(*value);
        break;
      case AppConfigField::providers:
        doc.providers = read_providers(*value);
        break;
      case AppConfigField::variables:
        doc.variables = read_string_map(*value);
        break;
      case AppConfigField::feature_maps:
        doc.feature_maps = read_feature_maps(*value);
        break;
    }
  }
  return doc;
}

// Every failure is wrapped, whether a syntax error, a wrong type or a bad mode.
LocalConfig read_document_or_fail(std::string_view text) {
  try {
    return read_document(text);
  } catch (...) {
    // Rethrows the exception currently being handled, so it must stay inside this catch block.
    toml_deserialize_error();
  }
}

}  // namespace

void toml_deserialize_error() {
  rethrow_with_context("unable to deserialize configuration from TOML");
}

GlobalConfig parse_global_config(std::string_view text) {
  LocalConfig doc = read_document_or_fail(text);
  // Only `features` gets a default here; the local form keeps absence so that the merge can tell
  // an unset list from an empty one.
  return GlobalConfig{std::move(doc.schema),    std::move(doc.features).value_or(StringSet{}),
                      std::move(doc.targets),   std::move(doc.providers),
                      std::move(doc.variables), std::move(doc.feature_maps)};
}

LocalConfig parse_local_config(std::string_view text) {
  return read_document_or_fail(text);
}

GlobalConfig parse_global_config(std::string_view text, const std::filesystem::path& file) {
  // The file name is laid over the inner error so that its line and column point into a named
  // file.
  return with_context([&] { return fmt::format("unable to parse {}", file.string()); },
                      [&] { return parse_global_config(text); });
}

LocalConfig parse_local_config(std::string_view text, const std::filesystem::path& file) {
  return with_context([&] { return fmt::format("unable to parse {}", file.string()); },
                      [&] { return parse_local_config(text); });
}

}  // namespace fennowick::core::config
