/*
 * Builds the templater that every rendering shares. Env files become a lower-cased key object, the
 * helpers and both configuration files are registered with a handlebars engine, and the result is
 * paired with a base context of directories, env and placeholders. A Templater keeps its context,
 * engine and inline-template store in one heap-allocated State, so a move only hands over the
 * pointer and references it gave out keep pointing at the same State. init_templater builds it
 * once into TEMPLATER and reads ENV_FILES only then, so set_env_files must run before the first
 * init_templater call to take effect.
 */
#include "templates/variables.hpp"

#include <unordered_map>

#include <dotenv/parse.hpp>
#include <fmt/format.h>
#include <handlebars/engine.hpp>
#include <nlohmann/json.hpp>

#include "templates/helpers.hpp"
#include "templates/template_store.hpp"
#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/path.hpp"

namespace fennowick::templates::variables {

struct Templater::State {
  Json context;
  hbs::Engine engine;
  template_store::TemplateStore inline_templates;
};

Templater::Templater(Json context, hbs::Engine engine)
    : state_(std::make_unique<State>(std::move(context), std::move(engine))) {}
Templater::Templater(Templater&&) noexcept = default;
Templater& Templater::operator=(Templater&&) noexcept = default;
Templater::~Templater() = default;

const Json& Templater::context() const {
  return state_->context;
}

const hbs::Engine& Templater::engine() const {
  return state_->engine;
}

// A mutable store from a const accessor: the store sits behind the pointer and locks itself, so
// threads that only hold a const Templater can still fill it with compiled inline templates.
template_store::TemplateStore& Templater::inline_templates() const {
  return state_->inline_templates;
}

constinit utils::SetOnce<Templater> TEMPLATER;

namespace {

/// The deploy run's `--env` files in command-line order; unset or empty means the
/// application directory's `.env`. Only read before the templater is first built.
constinit utils::SetOnce<std::vector<std::filesystem::path>> ENV_FILES;

using std::filesystem::path;

// The env object being filled. ordered_json looks keys up linearly, so repeated keys are
// found through an index and a long file stays linear.
class EnvBuilder {
 public:
  void add(const std::vector<dotenv::Entry>& entries) {
    for (const dotenv::Entry& entry : entries) {
      std::string key = helpers::to_lower(entry.key);
      // Keys are lower-cased, so "PATH" and "path" are one key. A repeated key keeps the position
      // of its first entry and takes the last value: A=1, b=2, a=3 gives {"a":"3","b":"2"}.
      const auto [it, inserted] = index_.try_emplace(key, object().size());
      if (inserted) {
        // Appends straight to the underlying container, past ordered_json's linear key search. The
        // index entry was made just before with the old size, which is this element's position.
        object().Container::emplace_back(std::move(key), entry.value);
      } else {
        (object().begin() + static_cast<std::ptrdiff_t>(it->second))->second = entry.value;
      }
    }
  }

  Json take() { return std::move(env_); }

 private:
  Json::object_t& object() { return env_.get_ref<Json::object_t&>(); }

  Json env_ = Json::object();
  std::unordered_map<std::string, std::size_t> index_;
};

std::vector<dotenv::Entry> read_listed_env_file(const path& file) {
  // A file named on the command line must exist, unlike the default .env.
  if (!utils::fs::exists(file)) {
    throw Error(fmt::format("load env file '{}': file not found", file.string()));
  }
  try {
    return dotenv::parse_file(file);
  } catch (const dotenv::ReadError&) {
    rethrow_with_context(fmt::format("failed to read env file: {}", file.string()));
  }
}

std::vector<dotenv::Entry> read_default_env_file(const path& file) {
  try {
    return dotenv::parse_file(file);
  } catch (const dotenv::ReadError&) {
    // A default .env that cannot be read adds no entries, so a run can still start without one.
    return {};
  }
}

std::string read_template_file(const path& file) {
  return with_context([&] { return fmt::format("failed to read template file {}", file.string()); },
                      [&] { return utils::fs::read_to_string(file); });
}

}  // namespace

Templater make_templater(const utils::path::Workspace& workspace,
                         std::span<const std::filesystem::path> env_files) {
  const path& application = workspace.application_dir;
  Json env = read_env(env_files, application);

  hbs::Engine engine;
  helpers::register_helpers(engine);
  // Each configuration file is registered under its own name.
  using utils::path::CONFIG_FILE_NAME;
  using utils::path::LOCAL_CONFIG_FILE_NAME;
  register_template(engine, CONFIG_FILE_NAME, TemplateInput::File{application / CONFIG_FILE_NAME});
  const path local = application / LOCAL_CONFIG_FILE_NAME;
  if (utils::fs::exists(local)) {
    register_template(engine, LOCAL_CONFIG_FILE_NAME, TemplateInput::File{local});
  } else {
    // Registered as an empty template when the file is absent, so the name is always known to the
    // engine.
    register_template(engine, LOCAL_CONFIG_FILE_NAME, TemplateInput::Inline{""});
  }
  return Templater(base_context(workspace.root, application, std::move(env)), std::move(engine));
}

bool set_env_files(std::vector<std::filesystem::path> files) {
  return ENV_FILES.set(std::move(files));
}

void register_template(hbs::Engine& engine, const std::string& name, const TemplateInput& input) {
  with_context("failed to register template. check for syntax errors", [&] {
    if (const auto* file = std::get_if<TemplateInput::File>(&input.value)) {
      engine.register_template(name, read_template_file(file->path));
    } else {
      engine.register_template(name, std::get<TemplateInput::Inline>(input.value).text);
    }
  });
}

Json read_env(std::span<const std::filesystem::path> files,
              const std::filesystem::path& application_dir) {
  EnvBuilder env;
  // The default .env is read only when no file is listed; listing any file replaces it rather than
  // adding to it.
  if (files.empty()) {
    env.add(read_default_env_file(application_dir / utils::path::ENV_FILE_NAME));
  }
  for (const path& file : files) {
    env.add(read_listed_env_file(file));
  }
  return env.take();
}

Json base_context(const std::filesystem::path& workspace, const std::filesystem::path& application,
                  Json env) {
  Json context = Json::object();
  Json& dir = context["dir"] = Json::object();
  // With "/" between the names on every platform: these texts go into TOML strings and paths
  // alike, where a Windows "\" would read as an escape.
  dir["workspace"] = utils::path::generic_utf8(workspace);
  dir["application"] = utils::path::generic_utf8(application);
  context["env"] = std::move(env);
  // Each value is the placeholder text itself, so rendering "{{ command.name }}" writes that same
  // text back and leaves it in the output.
  context["command"] = Json::object({{"name", "{{ command.name }}"}});
  context["skill"] = Json::object({{"name", "{{ skill.name }}"}});
  return context;
}

const Templater& init_templater(const utils::path::Workspace& workspace) {
  if (const Templater* stored = TEMPLATER.get()) return *stored;
  // Built outside the cell's lock; a value stored meanwhile wins and this one is dropped.
  const auto* env_files = ENV_FILES.get();
  // If another thread stored a templater first, set keeps that one and this build is dropped; the
  // get below returns whichever was stored.
  TEMPLATER.set(make_templater(
      workspace, env_files ? std::span<const path>(*env_files) : std::span<const path>()));
  const Templater* stored = TEMPLATER.get();
  if (stored == nullptr) throw Error("templater unexpectedly not initialised");
  return *stored;
}

Json var_context(std::optional<Json> value) {
  Json context = Json::object();
  // "var" is always present, and is null when no value is given.
  context["var"] = value ? std::move(*value) : Json(nullptr);
  return context;
}

}  // namespace fennowick::templates::variables
