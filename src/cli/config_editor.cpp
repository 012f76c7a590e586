/*
 * Runs the interactive editors of the global and local config files through one template,
 * edit<Document>, with per-file texts from GLOBAL_TEXTS or LOCAL_TEXTS. The steps run in order:
 * read the file under a spinner, starting a fresh document if it is missing or empty; ask for
 * features; pick providers; serialize; then write while holding the workspace lock. Tag-pointer
 * overloads of new_document and parse_document let the template pick the right constructor and
 * parser for each document type. apply_provider_choice merges the provider picker's result into
 * targets and providers.
 */
#include "cli/config_editor.hpp"

#include <algorithm>
#include <system_error>

#include <prompt/frame.hpp>
#include <prompt/multiselect.hpp>
#include <prompt/spinner.hpp>

#include "cli/config.hpp"
#include "cli/ui/init.hpp"
#include "cli/workspace_lock.hpp"
#include "core/config/loading.hpp"
#include "core/config/toml_reader.hpp"
#include "core/config/toml_writer.hpp"
#include "core/features/feature_kind.hpp"
#include "utils/error.hpp"
#include "utils/fs.hpp"

namespace fennowick::cli::config_editor {
namespace {

using core::config::GlobalConfig;
using core::config::LocalConfig;
using core::config::StringSet;

// The texts that tell the two editors apart.
struct EditorTexts {
  // The fields are used in this order across edit, load_document and ask_features. The two tables
  // below are aggregate-initialised by position, so their strings must follow field order.
  std::string_view opening;
  std::string_view reading;
  std::string_view read_failure;
  std::string_view feature_prompt;
  std::string_view feature_failure;
  std::string_view writing;
  std::string_view write_failure;
  std::string_view updated;
};

constexpr EditorTexts GLOBAL_TEXTS = {"Edit Global Configuration",     "Reading global config...",
                                      "unable to read global config",  "Select active features",
                                      "unable to select features",     "Writing global config...",
                                      "unable to write global config", "Global config updated."};

constexpr EditorTexts LOCAL_TEXTS = {
    "Edit Local Configuration",           "Reading local config...",
    "unable to read local config",        "Select override features",
    "unable to select override features", "Writing local config...",
    "unable to write local config",       "Local config updated."};

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// True when any feature kind has settings in `features`; apply_provider_choice drops a provider
// entry without any.
bool has_settings(const core::config::Features& features) {
  return std::any_of(core::features::ALL_FEATURE_KINDS.begin(),
                     core::features::ALL_FEATURE_KINDS.end(),
                     [&](core::features::FeatureKind kind) {
                       return core::config::settings_of(features, kind).has_value();
                     });
}

bool missing_or_empty(const std::filesystem::path& file) {
  std::error_code code;
  const auto size = std::filesystem::file_size(file, code);
  // A file that reports a size counts as empty only at zero bytes.
  if (!code) return size == 0;
  return config::is_missing(file);  // a directory has metadata but no size
}

// The pointer argument is never read; it only selects the overload for the document type.
GlobalConfig new_document(const GlobalConfig*) {
  return GlobalConfig{.schema = core::config::default_schema()};
}

LocalConfig new_document(const LocalConfig*) {
  return core::config::default_local_config();
}

GlobalConfig parse_document(std::string_view text, const std::filesystem::path& file,
                            const GlobalConfig*) {
  return core::config::parse_global_config(text, file);
}

LocalConfig parse_document(std::string_view text, const std::filesystem::path& file,
                           const LocalConfig*) {
  return core::config::parse_local_config(text, file);
}

// Only local features that override something start chosen.
std::vector<std::string> initial_features(const StringSet* features) {
  std::vector<std::string> chosen;
  // A null set, which ask_features passes for an absent or empty one, starts with nothing chosen.
  // Names that do not parse as a feature kind are left unchosen.
  if (features == nullptr) return chosen;
  for (const std::string& name : *features) {
    if (core::features::feature_kind_from_text(name)) chosen.push_back(name);
  }
  return chosen;
}

void store_features(GlobalConfig& config, const std::vector<std::string>& chosen) {
  // A global choice is stored even when empty, unlike the local overload below.
  config.features = StringSet(chosen.begin(), chosen.end());
}

// An empty local choice no longer overrides the global one.
void store_features(LocalConfig& config, const std::vector<std::string>& chosen) {
  if (chosen.empty()) {
    config.features.reset();
  } else {
    config.features = StringSet(chosen.begin(), chosen.end());
  }
}

template <class Document>
Document load_document(const std::filesystem::path& file, const EditorTexts& texts) {
  // A null typed pointer serves only to pick the GlobalConfig or LocalConfig overloads of
  // new_document and parse_document.
  const Document* tag = nullptr;
  if (missing_or_empty(file)) return new_document(tag);
  const std::string text =
      with_context(texts.read_failure, [&] { return utils::fs::read_to_string(file); });
  return parse_document(text, file, tag);
}

std::vector<std::string> ask_features(const StringSet* current, const EditorTexts& texts) {
  std::vector<prompt::Item> items;
  // Every feature kind is offered; its display text fills the item's first two fields and the
  // third is left empty.
  for (const auto kind : core::features::ALL_FEATURE_KINDS) {
    const std::string text(core::features::display_feature_kind(kind));
    items.push_back({text, text, ""});
  }
  return with_context(texts.feature_failure, [&] {
    return prompt::multiselect(texts.feature_prompt, items, initial_features(current));
  });
}

template <class Document>
void edit(const std::filesystem::path& file, const RegistrySource& source,
          const EditorTexts& texts) {
  prompt::intro(texts.opening);
  prompt::Spinner spinner;
  spinner.start(texts.reading);
  Document document = load_document<Document>(file, texts);
  spinner.stop("");

  const StringSet* features = core::config::features_of(document);
  store_features(document,
                 ask_features(features && !features->empty() ? features : nullptr, texts));

  // The current targets seed the provider picker. When the picker returns nothing, targets and
  // providers stay untouched.
  std::vector<std::string> current;
  if (document.targets) current.assign(document.targets->begin(), document.targets->end());
  if (auto selection = ui::init::pick_providers(current, source)) {
    apply_provider_choice(document.targets, document.providers, selection->offered,
                          selection->chosen);
  }

  // Serialized before the lock is taken, so only the write runs under it.
  const std::string text = core::config::config_to_toml(document);
  {
    // Not held across the prompts: a deploy meanwhile waits only for the write.
    const platform::FileLock lock = workspace_lock::lock_existing_workspace(file.parent_path());
    spinner.start(texts.writing);
    with_context(texts.write_failure, [&] { utils::fs::write_file(file, text); });
  }
  spinner.stop(texts.updated);
  prompt::outro("Done.");
}

}  // namespace

// Worked example: targets {a, x}, offered [a, b], chosen [b]. Targets become {b, x}: b is chosen,
// x was never offered so it stays, and a was offered but not chosen. With providers {a, b, x}
// where b has no settings, only x survives: a is unchosen, and b is chosen but empty.
void apply_provider_choice(std::optional<StringSet>& targets,
                           std::optional<core::config::Providers>& providers,
                           const std::vector<std::string>& offered,
                           const std::vector<std::string>& chosen) {
  StringSet new_targets(chosen.begin(), chosen.end());
  if (targets) {
    for (const std::string& name : *targets) {
      if (!contains(offered, name)) new_targets.insert(name);
    }
  }
  core::config::Providers new_providers;
  if (providers) {
    for (auto& [name, features] : *providers) {
      const bool keep =
          contains(offered, name) ? contains(chosen, name) && has_settings(features) : true;
      if (keep) new_providers.emplace(name, std::move(features));
    }
  }
  targets = new_targets.empty() ? std::nullopt : std::optional<StringSet>(std::move(new_targets));
  providers = new_providers.empty()
                  ? std::nullopt
                  : std::optional<core::config::Providers>(std::move(new_providers));
}

}  // namespace fennowick::cli::config_editor

namespace fennowick::cli::config {

void edit_global_config(const path& file, const RegistrySource& source) {
  config_editor::edit<core::config::GlobalConfig>(file, source, config_editor::GLOBAL_TEXTS);
}

void edit_global_config(const path& file) {
  // The single-argument forms read providers from default_registry_source.
  edit_global_config(file, default_registry_source());
}

void edit_local_config(const path& file, const RegistrySource& source) {
  config_editor::edit<core::config::LocalConfig>(file, source, config_editor::LOCAL_TEXTS);
}

void edit_local_config(const path& file) {
  edit_local_config(file, default_registry_source());
}

}  // namespace fennowick::cli::config
