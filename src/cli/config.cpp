/*
 * Prints the configuration in plain or JSON form. It shows either the merged effective
 * configuration, built through the templater and the config loader, or one stored file as written.
 * Stored files are read raw; the JSON view parses them with the file's own parser, serializes
 * them, then drops `schema`. A missing local file yields "{}" or a notice, while a missing global
 * file throws from read_config_file. Failures surface wrapped by with_context in a message naming
 * the step that failed.
 */
#include "cli/config.hpp"

#include <system_error>

#include <nlohmann/json.hpp>

#include "core/config/loading.hpp"
#include "core/config/toml_reader.hpp"
#include "templates/renderer.hpp"
#include "templates/variables.hpp"
#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/logs.hpp"
#include "utils/path.hpp"
#include "utils/text.hpp"

namespace fennowick::cli::config {
namespace {

using core::config::AppConfig;
using core::config::FeatureSettings;
using fennowick::Json;

// An empty set still gets a placeholder line, so a heading is never left bare.
void append_names(std::string& out, const core::config::StringSet& names) {
  if (names.empty()) out += "  (none configured)\n";
  for (const std::string& name : names)
    out += "  - " + utils::text::visible(name) + "\n";
}

// Names enter the array in the set's own iteration order.
Json sorted_array(const core::config::StringSet& names) {
  Json array = Json::array();
  for (const std::string& name : names)
    array.push_back(name);
  return array;
}

// The JSON view of a stored file, without its `schema`.
template <class Document>
void print_file_json(const path& file, ConfigFile which,
                     Document (*parse)(std::string_view, const path&),
                     std::string_view serialize_context) {
  // read_config_file throws for a missing global file, so the empty-object branch below is reached
  // only for a missing local one.
  const auto text = read_config_file(file, which);
  if (!text) {
    utils::logs::print_out("{}\n");
    return;
  }
  const Document document = parse(*text, file);
  // Only serialization is wrapped in this context; parse errors propagate with whatever context
  // the parser gives them.
  const std::string json = with_context(serialize_context, [&] {
    Json object = core::config::config_to_json(document);
    remove_schema_key(object);
    return object.dump(2);
  });
  utils::logs::print_out(json + "\n");
}

void print_file_text(const path& file, ConfigFile which) {
  const auto text = read_config_file(file, which);
  if (!text) {
    utils::logs::print_out(missing_local_message(file) + "\n");
    return;
  }
  utils::logs::print_out(utils::text::visible_lines(utils::text::trim(*text)) + "\n");
}

}  // namespace

AppConfig load_effective_config(const utils::path::Workspace& workspace) {
  // The templater is built first because the loader renders through a renderer named from it.
  // decltype(auto) keeps init_templater's return type exactly, reference included.
  const auto& templater = with_context("unable to initialise templater", [&]() -> decltype(auto) {
    return templates::variables::init_templater(workspace);
  });
  return with_context("unable to load application config", [&] {
    return core::config::load_app_config(templates::renderer::named_renderer(templater), workspace);
  });
}

std::optional<std::string> read_config_file(const path& file, ConfigFile which) {
  const bool global = which == ConfigFile::global;
  // Missing is checked before reading so that a local file may be absent without error, while a
  // global one must exist.
  if (is_missing(file)) {
    if (global) throw Error("Global config not found at " + file.string());
    return std::nullopt;
  }
  return with_context(global ? "unable to read global config" : "unable to read local config",
                      [&] { return utils::fs::read_to_string(file); });
}

bool is_missing(const path& file) {
  std::error_code code;
  const auto status = std::filesystem::status(file, code);
  // Any failure to stat counts as missing, not only a not-found result, so an unreadable path
  // reads as an absent file here.
  return code || status.type() == std::filesystem::file_type::not_found;
}

std::string missing_local_message(const path& file) {
  return "No local config found at " + file.string();
}

std::string print_feature_settings_text(std::string_view feature,
                                        const std::optional<FeatureSettings>& settings) {
  // Absent settings contribute nothing, not even the feature heading.
  if (!settings) return "";
  std::string out = "    " + std::string(feature) + ":\n";
  if (settings->template_)
    out += "      template: " + utils::text::visible(*settings->template_) + "\n";
  if (settings->target) out += "      target: " + utils::text::visible(*settings->target) + "\n";
  // disabled has three states: unset prints nothing, and set prints true or false.
  if (settings->disabled) {
    out += std::string("      disabled: ") + (*settings->disabled ? "true" : "false") + "\n";
  }
  return out;
}

std::string app_config_text(const AppConfig& config) {
  std::string out = "=== Merged App Config ===\nSchema: " + config.schema + "\n\nFeatures:\n";
  append_names(out, config.features);
  out += "\nTargets:\n";
  append_names(out, config.targets);
  // Variables are left out both when absent and when present but empty, while providers below get
  // their heading whenever the map is present.
  if (config.variables && !config.variables->empty()) {
    out += "\nVariables:\n";
    for (const auto& [name, value] : *config.variables)
      out += "  " + utils::text::visible(name) + " = " + utils::text::visible(value) + "\n";
  }
  if (config.providers) {
    out += "\nProviders:\n";
    for (const auto& [name, features] : *config.providers) {
      out += "  " + utils::text::visible(name) + ":\n";
      out += print_feature_settings_text("commands", features.commands);
      out += print_feature_settings_text("instructions", features.instructions);
      out += print_feature_settings_text("mcp", features.mcp);
      out += print_feature_settings_text("skills", features.skills);
    }
  }
  return out + "\n";
}

std::string app_config_json(const AppConfig& config) {
  return with_context("unable to serialize config to JSON", [&] {
    Json object = Json::object();
    object["features"] = sorted_array(config.features);
    object["targets"] = sorted_array(config.targets);
    // Unlike the text view, this omits providers when the map is empty, and writes variables as an
    // object, possibly empty, whenever present.
    if (config.providers && !config.providers->empty()) {
      Json providers = Json::array();
      for (const auto& [name, features] : *config.providers) {
        Json provider = Json::object();
        provider["name"] = name;
        core::config::write_feature_settings_pretty_json(provider, "commands", features.commands);
        core::config::write_feature_settings_pretty_json(provider, "instructions",
                                                         features.instructions);
        core::config::write_feature_settings_pretty_json(provider, "mcp", features.mcp);
        core::config::write_feature_settings_pretty_json(provider, "skills", features.skills);
        providers.push_back(std::move(provider));
      }
      object["providers"] = std::move(providers);
    }
    if (config.variables) {
      Json variables = Json::object();
      for (const auto& [name, value] : *config.variables)
        variables[name] = value;
      object["variables"] = std::move(variables);
    }
    return object.dump(2);
  });
}

void print_app_config_json(const utils::path::Workspace& workspace) {
  utils::logs::print_out(app_config_json(load_effective_config(workspace)) + "\n");
}

void print_app_config_text(const utils::path::Workspace& workspace) {
  utils::logs::print_out(app_config_text(load_effective_config(workspace)));
}

void print_global_config_json(const path& file) {
  print_file_json(file, ConfigFile::global, &core::config::parse_global_config,
                  "unable to serialize global config to JSON");
}

void print_global_config_text(const path& file) {
  print_file_text(file, ConfigFile::global);
}

void print_local_config_json(const path& file) {
  print_file_json(file, ConfigFile::local, &core::config::parse_local_config,
                  "unable to serialize local config to JSON");
}

void print_local_config_text(const path& file) {
  print_file_text(file, ConfigFile::local);
}

// Rebuilds the object instead of erasing from it. Keys are copied in iteration order, the last key
// is copied into schema's slot, and it is skipped when met again. For example, keys a, schema, b,
// c are inserted as a, c, b. When schema is itself last, it is simply dropped. Non-objects and
// objects without schema are left as they are.
void remove_schema_key(Json& object) {
  if (!object.is_object() || !object.contains("schema")) return;
  Json out = Json::object();
  const std::string last = std::prev(object.end()).key();
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it.key() == "schema") {
      if (last != "schema") out[last] = std::move(object[last]);
    } else if (it.key() != last) {
      out[it.key()] = std::move(it.value());
    }
  }
  object = std::move(out);
}

}  // namespace fennowick::cli::config
