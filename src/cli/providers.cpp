/*
 * Loads the provider registry, turns its entries into rows sorted by slug, and shows them as plain
 * lines, a JSON array or an interactive picker. list_providers picks the output: at a terminal
 * without --json it fetches under a spinner and opens the picker; otherwise it loads plainly and
 * prints. Loading wraps a fetch failure and a parse failure each in a message naming the URL, and
 * the listing wraps either again in "unable to load provider registry". Names, slugs and URLs
 * shown as lines or closing messages pass through utils::text::visible first.
 */
#include "cli/providers.hpp"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>
#include <prompt/frame.hpp>
#include <prompt/select.hpp>
#include <prompt/spinner.hpp>

#include "utils/error.hpp"
#include "utils/logs.hpp"
#include "utils/term.hpp"
#include "utils/text.hpp"

namespace fennowick::cli::providers {
namespace {

// Log target of the debug messages written while fetching.
constexpr std::string_view TARGET = "fennowick::cli::providers";

// Treats an absent and an empty string alike, so neither adds its part to a line or message.
bool present(const std::optional<std::string>& text) {
  return text && !text->empty();
}

void report_fetching(const RegistrySource& source) {
  utils::logs::debug(TARGET, "Fetching provider registry from " + source.url);
}

// On success the spinner stops with an empty message. On failure it shows the cause with control
// characters made visible, then raises again inside the handler, where the caught error is still
// the current exception.
templates::remote::Registry load_with_spinner(const RegistrySource& source) {
  prompt::Spinner spinner;
  spinner.start("Fetching providers\u2026");
  report_fetching(source);
  try {
    auto registry = load_registry(source);
    spinner.stop("");
    return registry;
  } catch (const std::exception& error) {
    spinner.error("Could not reach registry: " + utils::text::visible(error.what()));
    rethrow_with_context("unable to load provider registry");
  }
}

templates::remote::Registry load_plainly(const RegistrySource& source) {
  report_fetching(source);
  return with_context("unable to load provider registry", [&] { return load_registry(source); });
}

// Each item carries the raw slug as its value and the visible slug as its label, so the picked
// value can be matched against the rows unchanged.
void pick_provider(const std::vector<ProviderRow>& rows) {
  std::vector<prompt::Item> items;
  items.reserve(rows.size());
  for (const ProviderRow& row : rows)
    items.push_back({row.slug, utils::text::visible(row.slug), ""});
  std::string picked;
  // A prompt::Error from the selection ends the listing quietly: nothing more is printed.
  try {
    picked = prompt::select("Providers", items);
  } catch (const prompt::Error&) {
    return;  // leaving the list is no failure
  }
  prompt::outro(picked_provider_message(rows, picked));
}

}  // namespace

// The registry's own iteration order is not used; sorting makes the output order depend only on
// slugs, e.g. "Beta" before "alpha" because the uppercase byte is lower.
std::vector<ProviderRow> provider_rows(const templates::remote::Registry& registry) {
  std::vector<ProviderRow> rows;
  rows.reserve(registry.providers.size());
  for (const auto& [slug, entry] : registry.providers)
    rows.push_back({slug, entry.name, entry.url});
  std::sort(rows.begin(), rows.end(),
            [](const ProviderRow& a, const ProviderRow& b) { return a.slug < b.slug; });
  return rows;
}

std::string provider_line(const ProviderRow& row) {
  // Name "Acme" with slug "acme" and no url gives "Acme [acme]"; an empty name gives "[acme]".
  std::string line = present(row.name) ? *row.name + " [" + row.slug + "]" : "[" + row.slug + "]";
  if (present(row.url)) line += " (" + *row.url + ")";
  // Every part comes from the registry, over the network.
  return utils::text::visible(line);
}

// ordered_json keeps the keys in the order slug, name, url. Only an absent value becomes null; an
// empty name or url stays "" here, unlike in the plain lines.
std::string providers_json(const std::vector<ProviderRow>& rows) {
  auto optional_text = [](const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
  };
  auto array = nlohmann::ordered_json::array();
  for (const ProviderRow& row : rows) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["slug"] = row.slug;
    object["name"] = optional_text(row.name);
    object["url"] = optional_text(row.url);
    array.push_back(std::move(object));
  }
  return array.dump(2);
}

// The first row whose slug equals `slug` is used; an empty name or url counts as missing, so a row
// with only a url gives just the url.
std::string picked_provider_message(const std::vector<ProviderRow>& rows, std::string_view slug) {
  const auto row =
      std::find_if(rows.begin(), rows.end(), [&](const ProviderRow& r) { return r.slug == slug; });
  if (row == rows.end()) return "Done";
  if (present(row->name) && present(row->url))
    return utils::text::visible(*row->name + " (" + *row->url + ")");
  if (present(row->name)) return utils::text::visible(*row->name);
  if (present(row->url)) return utils::text::visible(*row->url);
  return "Done";
}

// The fetch runs first and its failure carries the fetch message; parsing is reached only with
// fetched text, and its failure carries the parse message.
templates::remote::Registry load_registry(const RegistrySource& source) {
  report_fetching(source);
  const std::string text =
      with_context([&] { return "Failed to fetch registry from " + source.url; },
                   [&] { return templates::remote::fetch(source.url, source.policy); });
  return with_context([&] { return "Failed to parse registry JSON from " + source.url; },
                      [&] { return templates::remote::parse_registry(text); });
}

templates::remote::Registry load_registry() {
  return load_registry(default_registry_source());
}

void list_providers(ProvidersLsOptions options, bool quiet) {
  list_providers(options, quiet, default_registry_source());
}

// The picker needs both a terminal and no --json, so piping output or asking for JSON always
// prints rows instead.
void list_providers(ProvidersLsOptions options, bool quiet, const RegistrySource& source) {
  // The picker is the listing at a terminal; a redirected listing is the plain rows.
  const bool pick = utils::term::views_at_terminal() && !options.json;
  const auto registry = pick ? load_with_spinner(source) : load_plainly(source);
  const auto rows = provider_rows(registry);
  // An empty registry still prints "[]" for JSON so the output stays valid JSON; at a terminal it
  // prints the message instead of opening an empty picker.
  if (rows.empty()) {
    if (!quiet) utils::logs::print_out(options.json ? "[]\n" : "No providers found.\n");
    return;
  }
  if (options.json) {
    if (!quiet) utils::logs::print_out(providers_json(rows) + "\n");
  } else if (!pick) {
    // `quiet` silences printed output only; the picker branch does not read it.
    if (quiet) return;
    std::string lines;
    // All lines are built first and written with one print call.
    for (const ProviderRow& row : rows)
      lines += provider_line(row) + "\n";
    utils::logs::print_out(lines);
  } else {
    pick_provider(rows);
  }
}

}  // namespace fennowick::cli::providers
