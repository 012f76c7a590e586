/*
 * Supplies the texts `init` writes: the fixed sample files with the condition each is skipped
 * under, the `config.toml` text, and the `local.config.toml` text for a template level.
 * `scaffold_entries` builds its list once. The entries hold views into constants or into
 * function-local static strings, which live as long as the list, so the views stay valid. The skip
 * predicates read the template level or the chosen features. The advanced level pairs a provider
 * block in the local configuration with the provider templates the scaffold writes only at that
 * level.
 */
#include "cli/init_files.hpp"

#include <algorithm>

#include "core/config/toml_text.hpp"
#include "templates/remote.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::init_files {
namespace {

using core::features::FeatureKind;

constexpr std::string_view ENV = "APP_NAME=fennowick\n";
constexpr std::string_view AGENTIGNORE = ".env.prod";
constexpr std::string_view COMMAND_TEMPLATE = "{{command.content}}";
constexpr std::string_view INSTRUCTIONS_TEMPLATE = "{{instruction.content}}";
constexpr std::string_view INSTRUCTIONS =
    R"(# Instructions for {{ var.agent_name }} from {{ env.app_name }}

This is a custom instructions for {{ var.agent_name }} for a given repository by {{ env.app_name }}.
)";
constexpr std::string_view COMMAND = R"(---
name: hello
description: A Hello Command to greet the User
---

# Hello Command for {{ var.agent_name }}

Greet the User with his name if present, else greet user as stranger. Tell him you are {{ env.app_name }} command.

Context: $USER_INPUT
)";
constexpr std::string_view SKILL = R"(---
name: hello-skill
description: Greets the user and demonstrates skill capabilities. Use when asked to say hello or to show how skills work.
license: MIT
compatibility: Any agent supporting the Agent Skills specification
metadata:
  author: fennowick
  version: "1.0.0"
---

# Hello Skill

This is a sample skill demonstrating the Agent Skills specification format

## Instructions

When activated, respond with a friendly greeting and briefly explain that
skills are reusable, model-invoked capabilities that bundle instructions,
scripts, and resources for specific tasks.

## Example

> Hello! I'm using the hello-skill. Skills let agents load focused,
> task-specific knowledge on demand.
)";
// Renders each server of `mcp.servers`. Stdio servers become type "local" with command and args;
// others keep their type and url. Optional keys are written with their leading comma only when
// present, and `@last` drops the comma after the final server, so the output stays valid JSON.
constexpr std::string_view MCP_TEMPLATE = R"({
  "mcpServers": {
    {{#each mcp.servers}}
    "{{@key}}": {
      {{#ifEq this.type "stdio"}}
      "type": "local",
      "command": "{{this.command}}",
      "args": {{json this.args}}{{#if this.env}},
      "env": {{json this.env}}{{/if}}
      {{else}}
      "type": "{{this.type}}",
      "url": "{{this.url}}"{{#if this.headers}},
      "headers": {{json this.headers}}{{/if}}
      {{/ifEq}}{{#if this.enabledTools}},
      "tools": {{json this.enabledTools}}{{/if}}{{#if this.disabledTools}},
      "disabledTools": {{json this.disabledTools}}{{/if}}{{#if this.disabled}},
      "disabled": {{json this.disabled}}{{/if}}
    }{{#unless @last}},{{/unless}}
    {{/each}}
  }
}
)";
// The sample's opening part stops inside `server-mcp`, before its url, which `mcp_sample` inserts
// before `MCP_END` closes the object.
constexpr std::string_view MCP_SERVERS = R"(  "servers": {
    "server-stdio": {
      "type": "stdio",
      "command": "python",
      "args": [],
      "cwd": "{{ dir.workspace }}",
      "env": {},
      "envFile": ".env.local"
    },
    "server-mcp": {
      "type": "http",
)";
constexpr std::string_view MCP_END = R"(      "headers": {
        "Authorization": "Bearer ${API_KEY}"
      }
    }
  }
}
)";
constexpr std::string_view PROVIDER_BLOCK = R"(
[providers.mycode.mcp]
template = "{{ dir.application }}/templates/mycode/mcp.hbs"
target = "{{ dir.workspace }}/.mycode/mcp.json"

[providers.mycode.instructions]
template = "{{ dir.application }}/templates/mycode/instructions.hbs"
target = "{{ dir.workspace }}/.mycode/instructions.md"
variables = {agent_name = "Mycode"}

[providers.mycode.commands]
template = "{{ dir.application }}/templates/mycode/command.hbs"
target = "{{ dir.workspace }}/.mycode/commands/{{ command.name }}.md"
variables = {agent_name = "Mycode"}

[providers.mycode.skills]
target = "{{ dir.workspace }}/.mycode/skills/{{ skill.name }}/SKILL.md"
variables = {agent_name = "Mycode"}

[providers.mycode.ignore]
target = "{{ dir.workspace }}/.mycode/.agentignore"
)";

// What a checkout keeps to itself: the local configuration, the environment values, and the
// program's own files (the deploy cache with its journal, the workspace lock).
const std::string& gitignore_text() {
  namespace path = utils::path;
  // Built on first use, one name per line in the order listed.
  static const std::string text = [] {
    std::string lines;
    for (const char* name :
         {path::CACHE_FILE_NAME, path::LOCAL_CONFIG_FILE_NAME, path::ENV_FILE_NAME,
          path::CACHE_JOURNAL_FILE_NAME, path::WORKSPACE_LOCK_FILE_NAME})
      (lines += name) += '\n';
    return lines;
  }();
  return text;
}

// The sample servers name the registry's schema, known only at build time.
const std::string& mcp_sample() {
  // Static, so the entry's view of it never dangles.
  static const std::string text =
      "{\n  \"$schema\": \"" + std::string(templates::remote::REGISTRY_BASE_URL) +
      "v1/schemas/mcp.schema.json\",\n" + std::string(MCP_SERVERS) +
      "      \"url\": \"http://localhost:9000/mcp\",\n" + std::string(MCP_END);
  return text;
}

bool is_blank(const InitOptions& options) {
  // An absent template reads as blank, so the `.env` samples are written only for starter and
  // advanced.
  return options.template_.value_or(InitTemplate::blank) == InitTemplate::blank;
}

bool is_not_advanced(const InitOptions& options) {
  // An absent template differs from advanced and so skips too; the provider templates appear only
  // for advanced.
  return options.template_ != InitTemplate::advanced;
}

// Absent features skip every feature sample. Otherwise a sample is skipped when its kind is not
// chosen. For example, features {mcp} write the MCP sample and skip the instructions, command,
// skill and ignore samples.
template <FeatureKind kind>
bool without(const InitOptions& options) {
  if (!options.features) return true;
  const auto& kinds = *options.features;
  return std::find(kinds.begin(), kinds.end(), kind) == kinds.end();
}

}  // namespace

const std::vector<ScaffoldEntry>& scaffold_entries() {
  // `.gitignore` has no predicate and is written on every run; the other entries depend on the
  // options.
  static const std::vector<ScaffoldEntry> entries = {
      {".env.example", ENV, is_blank},
      {utils::path::ENV_FILE_NAME, ENV, is_blank},
      {".gitignore", gitignore_text(), nullptr},
      {"INSTRUCTIONS.md", INSTRUCTIONS, without<FeatureKind::instruction>},
      {utils::path::MCP_FILE_NAME, mcp_sample(), without<FeatureKind::mcp>},
      {"commands/hello.md", COMMAND, without<FeatureKind::command>},
      {"skills/hello-skill/SKILL.md", SKILL, without<FeatureKind::skill>},
      {utils::path::AGENT_IGNORE_FILE_NAME, AGENTIGNORE, without<FeatureKind::agent_ignore>},
      {"templates/mycode/command.hbs", COMMAND_TEMPLATE, is_not_advanced},
      {"templates/mycode/instructions.hbs", INSTRUCTIONS_TEMPLATE, is_not_advanced},
      {"templates/mycode/mcp.hbs", MCP_TEMPLATE, is_not_advanced},
  };
  return entries;
}

std::string config_text(const std::optional<std::vector<FeatureKind>>& features,
                        const std::optional<std::vector<std::string>>& targets) {
  std::string text = "schema = ";
  core::config::append_toml_string(
      text, std::string(templates::remote::REGISTRY_BASE_URL) + "v1/schemas/config.schema.json");
  text += "\nfeatures = ";
  // Absent and empty features both give an inline "[]". Otherwise each kind's display name goes on
  // its own indented line, each followed by a comma.
  if (!features || features->empty()) {
    text += "[]\n";
  } else {
    text += "[\n";
    for (const FeatureKind kind : *features) {
      text += "    ";
      core::config::append_toml_string(text, core::features::display_feature_kind(kind));
      text += ",\n";
    }
    text += "]\n";
  }
  text += "\ntargets = [";
  // Targets stay on one line, separated by ", ". Two targets a and b give `targets = ["a", "b"]`,
  // and absent targets give `[]`.
  if (targets) {
    for (std::size_t i = 0; i < targets->size(); ++i) {
      if (i > 0) text += ", ";
      core::config::append_toml_string(text, (*targets)[i]);
    }
  }
  // Every configuration gets the same fixed `agent_name` variable.
  text += "]\nvariables = { \"agent_name\" = \"my agent\" }\n";
  return text;
}

std::string local_config_text(std::optional<InitTemplate> level, const std::string& config) {
  switch (level.value_or(InitTemplate::blank)) {
    case InitTemplate::blank:
      return "";
    case InitTemplate::starter:
      return config;
    case InitTemplate::advanced:
      return config + std::string(PROVIDER_BLOCK);
  }
  // Reached only by a value outside the three enumerators.
  return "";
}

}  // namespace fennowick::cli::init_files
