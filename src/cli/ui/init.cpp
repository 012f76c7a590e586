/*
 * Asks the questions of `init` in a fixed order and builds the provider picker.
 * `prompt_init_options` settles the overwrite question first, which may set `force`, then fills
 * only the options still empty: feature kinds, template, then provider targets, so settings
 * already given are not asked again. The provider path runs `select_providers` → `pick_providers`
 * → `fetch_for_picker`, which shows a spinner while the registry is fetched. A failed fetch
 * becomes an absent result, which `prompt_init_options` turns into an empty target list. Prompt
 * failures are rethrown by `with_context` with a message naming the question.
 */
#include "cli/ui/init.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <prompt/frame.hpp>
#include <prompt/log.hpp>
#include <prompt/multiselect.hpp>
#include <prompt/select.hpp>
#include <prompt/spinner.hpp>

#include "core/features/feature_kind.hpp"
#include "utils/error.hpp"
#include "utils/logs.hpp"
#include "utils/path.hpp"
#include "utils/text.hpp"

namespace fennowick::cli::ui::init {
namespace {

// Log target of the debug line that names the chosen provider targets.
constexpr std::string_view TARGET = "fennowick::cli::ui::init";
constexpr std::size_t PROVIDER_ROWS = 12;

// True only when the prompt returns the value "true"; the values are plain strings, not booleans.
bool ask_overwrite() {
  const std::vector<prompt::Item> items = {
      {"false", "No, cancel", ""},
      {"true", "Yes, overwrite", "existing files will be deleted"},
  };
  return with_context("unable to get overwrite choice", [&] {
    return prompt::select("A .fennowick directory already exists. Overwrite?", items) == "true";
  });
}

// Every feature starts checked, because all item values are passed as the initial selection.
std::vector<core::features::FeatureKind> ask_features() {
  const std::vector<prompt::Item> items = {
      {"command", "Custom Commands", "Sync slash commands to your AI tools"},
      {"instruction", "INSTRUCTIONS.md", "Sync a global INSTRUCTIONS.md"},
      {"mcp", "MCP Configuration", "Sync MCP server configuration"},
      {"skill", "Skills", "Sync skills"},
      {"agent-ignore", utils::path::AGENT_IGNORE_FILE_NAME, "Sync ignore patterns to AI tools"},
  };
  // Collects every item value, in item order, to serve as the initial selection.
  std::vector<std::string> all;
  for (const prompt::Item& item : items)
    all.push_back(item.value);
  const auto chosen = with_context("unable to get feature selection", [&] {
    return prompt::multiselect("Which features do you want to enable?", items, all);
  });
  std::vector<core::features::FeatureKind> kinds;
  // A chosen text that `feature_kind_from_text` does not map is left out rather than reported.
  for (const std::string& text : chosen) {
    if (const auto kind = core::features::feature_kind_from_text(text)) kinds.push_back(*kind);
  }
  return kinds;
}

// Any answer other than "starter" or "advanced" maps to blank, so blank is also the fallback.
InitTemplate ask_template() {
  const std::vector<prompt::Item> items = {
      {"blank", "Blank", "Minimal scaffolding"},
      {"starter", "Starter", "Variables, env & rendering"},
      {"advanced", "Advanced", "Custom provider & overrides"},
  };
  const std::string chosen = with_context("unable to get template choice", [&] {
    return prompt::select("Which starting template?", items);
  });
  if (chosen == "starter") return InitTemplate::starter;
  if (chosen == "advanced") return InitTemplate::advanced;
  return InitTemplate::blank;
}

// The registry, or absent after telling the user why it could not be had.
std::optional<templates::remote::Registry> fetch_for_picker(const RegistrySource& source) {
  // The spinner runs only for the fetch; success stops it with an empty message, failure turns it
  // into an error line.
  prompt::Spinner spinner;
  spinner.start("Fetching provider registry\u2026");
  try {
    auto registry = templates::remote::fetch_registry(source.url, source.policy);
    spinner.stop("");
    return registry;
  } catch (const std::exception& error) {
    // The exception text goes through `visible`, so its control characters are shown visibly
    // rather than written raw.
    spinner.error("Could not reach registry: " + utils::text::visible(error.what()));
    prompt::log::warning(
        "Skipping provider selection \u2014 retry with a network connection to set targets.");
    // The user has been told why; callers treat absent as no registry at all.
    return std::nullopt;
  }
}

}  // namespace

bool prompt_init_options(InitOptions& options, Exists exists, const RegistrySource& source) {
  // The overwrite question comes only when the folder exists and `force` is not already set; a yes
  // sets `force` for later steps.
  if (exists == Exists::yes && !options.force) {
    if (!ask_overwrite()) {
      prompt::outro_cancel("Init cancelled.");
      // Flushes so the cancel line reaches standard output before the caller goes on.
      std::fflush(stdout);
      return false;
    }
    options.force = true;
  }
  if (!options.features) options.features = ask_features();
  if (!options.template_) options.template_ = ask_template();
  // An empty `current` means no provider starts checked; an unreachable registry (absent) becomes
  // an empty target list.
  if (!options.targets)
    options.targets = select_providers({}, source).value_or(std::vector<std::string>{});
  // `targets` always holds a value here: it was either given or set just above.
  utils::logs::debug(TARGET, fmt::format("Selected provider targets: {}", *options.targets));
  return true;
}

bool prompt_init_options(InitOptions& options, Exists exists) {
  return prompt_init_options(options, exists, default_registry_source());
}

// A slug "abc" with name "Abc Tool" gives the label "Abc Tool [abc]"; without a name the label is
// just "abc".
std::vector<prompt::Item> provider_items(const templates::remote::Registry& registry) {
  std::vector<prompt::Item> items;
  items.reserve(registry.providers.size());
  // The labels are the registry's texts, from the network.
  for (const auto& [slug, entry] : registry.providers) {
    items.push_back(
        {slug, utils::text::visible(entry.name ? *entry.name + " [" + slug + "]" : slug), ""});
  }
  // Sorting by slug makes the picker's order independent of the order in which the registry yields
  // its providers.
  std::sort(items.begin(), items.end(),
            [](const prompt::Item& a, const prompt::Item& b) { return a.value < b.value; });
  return items;
}

// Drops names the registry does not list, so the picker is only given initial values it offers;
// each name costs a scan of all items.
std::vector<std::string> known_provider_names(const std::vector<std::string>& current,
                                              const std::vector<prompt::Item>& items) {
  std::vector<std::string> known;
  for (const std::string& name : current) {
    const bool listed = std::any_of(items.begin(), items.end(),
                                    [&](const prompt::Item& item) { return item.value == name; });
    if (listed) known.push_back(name);
  }
  return known;
}

std::optional<ProviderSelection> pick_providers(const std::vector<std::string>& current,
                                                const RegistrySource& source) {
  // A failed fetch propagates as absent; an empty registry gives an empty selection without
  // showing a prompt.
  const auto registry = fetch_for_picker(source);
  if (!registry) return std::nullopt;
  if (registry->providers.empty()) return ProviderSelection{};
  const auto items = provider_items(*registry);
  ProviderSelection selection;
  // `offered` follows the sorted item order, so it is ascending by slug.
  for (const prompt::Item& item : items)
    selection.offered.push_back(item.value);
  selection.chosen = with_context("unable to get provider selection", [&] {
    return prompt::multiselect("Which providers would you like to target?", items,
                               known_provider_names(current, items),
                               {prompt::Requirement::none, PROVIDER_ROWS});
  });
  return selection;
}

std::optional<std::vector<std::string>> select_providers(const std::vector<std::string>& current,
                                                         const RegistrySource& source) {
  // Keeps only the chosen slugs and drops the offered list.
  auto selection = pick_providers(current, source);
  if (!selection) return std::nullopt;
  return std::move(selection->chosen);
}

std::optional<std::vector<std::string>> select_providers(const std::vector<std::string>& current) {
  return select_providers(current, default_registry_source());
}

}  // namespace fennowick::cli::ui::init
