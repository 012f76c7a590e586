// The questions of `init` and the provider picker, for interactive runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <prompt/item.hpp>

#include "cli/options.hpp"
#include "cli/registry_source.hpp"
#include "templates/registry.hpp"

namespace fennowick::cli::ui::init {

/// Whether to ask before replacing an existing `.fennowick`.
enum class Exists { no, yes };

/// Asks for every setting of `options` that is still open and fills it in:
/// the overwrite question (when `exists` and not forced), the feature kinds,
/// the starting template and the provider targets. Returns false when the
/// user declined to overwrite (after writing "Init cancelled."). Throws
/// "unable to get overwrite choice", "unable to get feature selection",
/// "unable to get template choice" or the picker's error.
bool prompt_init_options(InitOptions& options, Exists exists, const RegistrySource& source);

/// `prompt_init_options` with the program's registry.
bool prompt_init_options(InitOptions& options, Exists exists);

/// One picker item per provider of `registry`, sorted by slug byte by byte:
/// the slug as value, "{name} [{slug}]" (or the slug) as label, its control
/// characters shown visibly. Never fails.
std::vector<prompt::Item> provider_items(const templates::remote::Registry& registry);

/// The names of `current`, in their order, that are the value of an item.
std::vector<std::string> known_provider_names(const std::vector<std::string>& current,
                                              const std::vector<prompt::Item>& items);

/// The outcome of the provider picker: the slugs it offered (ascending) and
/// those the user chose, in the same order.
struct ProviderSelection {
  std::vector<std::string> offered;
  std::vector<std::string> chosen;
};

/// `select_providers`, also telling which providers were offered (none when
/// the registry lists no providers).
std::optional<ProviderSelection> pick_providers(const std::vector<std::string>& current,
                                                const RegistrySource& source);

/// Lets the user choose provider targets from the registry at `source`,
/// those of `current` that it lists chosen at first. Absent when the registry
/// could not be fetched or read (the user was told); empty when it lists no
/// providers. Throws "unable to get provider selection" when the prompt
/// fails or is aborted.
std::optional<std::vector<std::string>> select_providers(const std::vector<std::string>& current,
                                                         const RegistrySource& source);

/// `select_providers` with the program's registry.
std::optional<std::vector<std::string>> select_providers(const std::vector<std::string>& current);

}  // namespace fennowick::cli::ui::init
