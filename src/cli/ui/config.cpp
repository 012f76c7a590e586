/*
 * Builds titled notes from configuration documents and shows them as a framed terminal view: an
 * intro, one note per section, then "Done.". Three views exist: the effective configuration of a
 * workspace, the global file and the local file, each with its own section titles. Names and
 * values pass through utils::text::visible before display. A missing local file prints a message
 * instead of a view.
 */
#include "cli/ui/config.hpp"

#include <prompt/frame.hpp>

#include "cli/config.hpp"
#include "core/config/toml_reader.hpp"
#include "utils/logs.hpp"
#include "utils/text.hpp"

namespace fennowick::cli::ui::config {
namespace {

using core::config::StringSet;

// Names are joined with line breaks and no trailing one; an empty set gives "".
std::string lines(const StringSet& names) {
  std::string body;
  for (const std::string& name : names) {
    if (!body.empty()) body += '\n';
    body += utils::text::visible(name);
  }
  return body;
}

void show(std::string_view title, const std::vector<Section>& sections) {
  prompt::intro(title);
  for (const Section& section : sections)
    prompt::note(section.title, section.body);
  prompt::outro("Done.");
}

}  // namespace

// Only targets always get a section: absent or empty targets give "(none configured)". A null
// `features` pointer or an empty set omits that section, providers contribute only their names,
// and variables {a: "1"} give the line "a = 1".
std::vector<Section> config_sections(const SectionTitles& titles, const StringSet* features,
                                     const std::optional<StringSet>& targets,
                                     const std::optional<core::config::Providers>& providers,
                                     const std::optional<core::config::StringMap>& variables) {
  std::vector<Section> sections;
  if (features && !features->empty()) sections.push_back({titles.features, lines(*features)});
  const bool has_targets = targets && !targets->empty();
  sections.push_back({titles.targets, has_targets ? lines(*targets) : "(none configured)"});
  if (providers && !providers->empty()) {
    StringSet names;
    for (const auto& [name, settings] : *providers)
      names.insert(name);
    sections.push_back({titles.providers, lines(names)});
  }
  if (variables && !variables->empty()) {
    std::string body;
    for (const auto& [name, value] : *variables) {
      if (!body.empty()) body += '\n';
      body += utils::text::visible(name) + " = " + utils::text::visible(value);
    }
    sections.push_back({titles.variables, body});
  }
  return sections;
}

void show_app_config(const utils::path::Workspace& workspace) {
  const auto config = cli::config::load_effective_config(workspace);
  show("Effective Configuration",
       config_sections({"Active Features", "Targets", "Providers", "Variables"}, &config.features,
                       config.targets, config.providers, config.variables));
}

void show_global_config(const std::filesystem::path& file) {
  const auto text = cli::config::read_config_file(file, cli::config::ConfigFile::global);
  // The text is dereferenced without the check made in show_local_config.
  const auto config = core::config::parse_global_config(*text, file);
  show("Global Configuration",
       config_sections({"Features", "Targets", "Providers", "Variables"}, &config.features,
                       config.targets, config.providers, config.variables));
}

void show_local_config(const std::filesystem::path& file) {
  const auto text = cli::config::read_config_file(file, cli::config::ConfigFile::local);
  // A local file is optional, so its absence prints a message and ends without a view.
  if (!text) {
    utils::logs::print_out(cli::config::missing_local_message(file) + "\n");
    return;
  }
  const auto config = core::config::parse_local_config(*text, file);
  show("Local Configuration",
       config_sections(
           {"Override Features", "Override Targets", "Override Providers", "Override Variables"},
           core::config::features_of(config), config.targets, config.providers, config.variables));
}

}  // namespace fennowick::cli::ui::config
