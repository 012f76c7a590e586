// The process-wide templater: one Handlebars engine holding the program's
// helpers and the two configuration templates, and the base context every
// rendering starts from (workspace paths, `.env` values, the item-name
// placeholders). Built once, then shared read-only by every thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "templates/templater_fwd.hpp"
#include "utils/json_fwd.hpp"
#include "utils/path.hpp"
#include "utils/set_once.hpp"

namespace hbs {
class Engine;
}

namespace fennowick::templates::template_store {
class TemplateStore;
}

namespace fennowick::templates::variables {

/// The template engine state: the base context and the engine with its helpers and
/// registered templates. Immutable after construction apart from the store of compiled inline
/// texts, which only saves work; render from any thread. Its parts sit behind the
/// implementation so that a header naming it stays light.
class Templater {
 public:
  /// Takes the base context and the set-up engine.
  Templater(Json context, hbs::Engine engine);
  Templater(Templater&&) noexcept;
  Templater& operator=(Templater&&) noexcept;
  ~Templater();

  /// The base context (`dir`, `env`, `command`, `skill`).
  const Json& context() const;
  /// The engine holding the helpers and the configuration templates.
  const hbs::Engine& engine() const;
  /// Inline template texts compiled so far, by text: a text rendered again (a target path per
  /// item, an item's text per provider) is not compiled again.
  template_store::TemplateStore& inline_templates() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// The process-wide templater, filled by the first successful `init_templater`.
extern utils::SetOnce<Templater> TEMPLATER;

/// Stores the `--env` file list; only the first call has an effect. Returns whether this
/// call stored it.
bool set_env_files(std::vector<std::filesystem::path> files);

/// How a template to register is given: a file whose whole content is the template, or
/// the template text itself.
struct TemplateInput {
  struct File {
    std::filesystem::path path;
  };
  struct Inline {
    std::string_view text;
  };

  TemplateInput(File file) : value(std::move(file)) {}
  TemplateInput(Inline text) : value(text) {}

  std::variant<File, Inline> value;
};

/// Compiles the template and registers it under `name`; throws "failed to register
/// template. check for syntax errors" over the read or parse error.
void register_template(hbs::Engine& engine, const std::string& name, const TemplateInput& input);

/// The `.env` values, keys lower-cased, later entries winning at the first key's position.
/// Reads `files` in order, or the `.env` in `application_dir` when `files` is empty (absent
/// or unreadable: no values). Throws "load env file '{path}': file not found" for a listed
/// file without metadata, "failed to read env file: {path}" over the cause for one that
/// cannot be read, and the reader's error for a malformed entry.
Json read_env(std::span<const std::filesystem::path> files,
              const std::filesystem::path& application_dir);

/// The base context {"dir": {"workspace", "application"}, "env", "command": {"name"},
/// "skill": {"name"}} whose item names are placeholders rendering to themselves. Never fails.
Json base_context(const std::filesystem::path& workspace, const std::filesystem::path& application,
                  Json env);

/// A templater for `workspace`: its paths, the `.env` values of `env_files` (empty: the
/// application directory's `.env`) and its configuration files. Throws the `.env` errors and
/// the registration errors.
Templater make_templater(const utils::path::Workspace& workspace,
                         std::span<const std::filesystem::path> env_files);

/// The process-wide templater, built on the first call from the paths of `workspace`, the
/// `.env` values and the configuration files; later calls return it without reading anything.
/// Throws the `.env` errors and the registration errors; a failed build stores nothing.
const Templater& init_templater(const utils::path::Workspace& workspace);

/// {"var": value}, null standing in for an absent value. Never fails.
Json var_context(std::optional<Json> value);

}  // namespace fennowick::templates::variables
