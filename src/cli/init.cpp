/*
 * Creates a workspace's application directory and fills it with a configuration and sample files.
 * `run_init` resolves the root from the current directory and the optional `dir`, checks whether
 * anything already stands at the application path, and in an interactive run lets the prompts
 * amend the options or cancel. Replacing an existing directory needs `force` and happens under the
 * workspace lock, which is held until the configuration and scaffold are written. Every
 * file-system call that reports through an error code goes through `checked`, so a failure throws
 * with the step's context and the system error as cause.
 */
#include "cli/init.hpp"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <prompt/frame.hpp>

#include "cli/init_files.hpp"
#include "cli/ui/init.hpp"
#include "cli/workspace_lock.hpp"
#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/logs.hpp"
#include "utils/path.hpp"
#include "utils/term.hpp"
#include "utils/text.hpp"

namespace fennowick::cli::init {
namespace {

namespace fs = std::filesystem;

// Log target of the overwrite warning and the skipped-entry debug lines.
constexpr std::string_view TARGET = "fennowick::cli::init";

// Runs a file-system call that reports through an error code, under `context`.
template <class Call>
auto checked(std::string_view context, Call call) {
  // Starts clear, so only an error set by `call` throws; otherwise the call's own result, of
  // whatever type it returns, is passed back.
  std::error_code code;
  auto result = call(code);
  if (code) throw_with_cause(std::string(context), utils::fs::system_error(code));
  return result;
}

// Uses `symlink_status`, so a symlink counts as present even when it dangles; an error other than
// "not found" throws.
bool anything_at(const fs::path& p) {
  return checked("failed to check if .fennowick directory exists", [&](std::error_code& code) {
    const auto status = fs::symlink_status(p, code);
    // A missing path is the normal answer here, so its error is dropped and `checked` does not
    // throw.
    if (code == std::errc::no_such_file_or_directory) code.clear();
    return status.type() != fs::file_type::not_found && status.type() != fs::file_type::none;
  });
}

// Without `force` this throws before anything is touched. Interactive runs skip the warning
// because the prompt already asked.
void replace_existing(const fs::path& app_dir, bool force, bool interactive) {
  if (!force) {
    throw Error("Configuration already exists in " + app_dir.string() +
                ". Please use --force to overwrite it.");
  }
  if (!interactive) utils::logs::warning(TARGET, "Overwriting existing configuration");
  with_context("failed to remove .fennowick directory", [&] {
    std::error_code ec;
    // A file or symlink at the path is removed whole. A symlink to a directory is removed as a
    // link and not followed, and a status error also falls to `remove_tree`.
    if (!fs::is_directory(fs::symlink_status(app_dir, ec))) return utils::fs::remove_tree(app_dir);
    // The lock file stays: a run waiting on it then finds the new configuration.
    for (const fs::directory_entry& entry : fs::directory_iterator(app_dir)) {
      if (entry.path().filename() != utils::path::WORKSPACE_LOCK_FILE_NAME)
        utils::fs::remove_tree(entry.path());
    }
  });
}

// The configuration files hold the targets as TOML text, which must be UTF-8: a value that is
// not would leave a file that nothing can read.
void require_text_targets(const InitOptions& options) {
  // Absent targets leave nothing to check.
  if (!options.targets) return;
  for (const std::string& target : *options.targets) {
    if (!utils::text::is_valid_utf8(target)) {
      throw Error("invalid value for '--targets': it is not valid UTF-8 text");
    }
  }
}

void write_configuration(const fs::path& app_dir, const InitOptions& options) {
  const std::string config = init_files::config_text(options.features, options.targets);
  with_context("failed to write config.toml",
               [&] { utils::fs::write_file(app_dir / utils::path::CONFIG_FILE_NAME, config); });
  const std::string local = init_files::local_config_text(options.template_, config);
  // An empty local text means no `local.config.toml` is written; this is the case for the blank
  // template and for an absent template.
  if (local.empty()) return;
  with_context("failed to write local.config.toml", [&] {
    utils::fs::write_file(app_dir / utils::path::LOCAL_CONFIG_FILE_NAME, local);
  });
}

void write_scaffold(const fs::path& app_dir, const InitOptions& options) {
  for (const init_files::ScaffoldEntry& entry : init_files::scaffold_entries()) {
    if (entry.skip != nullptr && entry.skip(options)) {
      utils::logs::debug(TARGET, "Skipping " + std::string(entry.path));
      continue;
    }
    // A write error propagates without added context.
    utils::fs::write_file(app_dir / entry.path, entry.content);
  }
}

}  // namespace

void run_init(InitOptions options, const RegistrySource& source) {
  // Checked first, so bad targets fail before the disk or the terminal is touched.
  require_text_targets(options);
  const fs::path cwd = checked("failed to get current directory",
                               [](std::error_code& code) { return fs::current_path(code); });
  // Appending an absolute `dir` replaces `cwd`. For example, "/srv/w" gives "/srv/w", and "sub"
  // gives "<cwd>/sub".
  const fs::path root = options.dir ? cwd / *options.dir : cwd;
  const fs::path app_dir = root / utils::path::APPLICATION_DIR_NAME;
  const bool exists = anything_at(app_dir);
  const bool interactive = utils::term::is_interactive();
  if (interactive) {
    const auto asked = exists ? ui::init::Exists::yes : ui::init::Exists::no;
    // The prompts may change `options`; a false answer ends the run with nothing written.
    if (!ui::init::prompt_init_options(options, asked, source)) return;
  }
  checked("failed to create workspace directory",
          [&](std::error_code& code) { return fs::create_directories(root, code); });
  {
    // Held until the new configuration is written: a run in the workspace meanwhile would
    // find no sources, and its files would stand among the new ones.
    const platform::FileLock lock = exists && options.force
                                        ? workspace_lock::lock_existing_workspace(app_dir)
                                        : platform::FileLock{};
    // The lock is only needed when something will be removed. Without `force`, `replace_existing`
    // throws before any change.
    if (exists) replace_existing(app_dir, options.force, interactive);
    // After a replace the directory itself remains, holding the lock file, so this finds it in
    // place rather than failing.
    checked("failed to create .fennowick directory",
            [&](std::error_code& code) { return fs::create_directory(app_dir, code); });
    write_configuration(app_dir, options);
    write_scaffold(app_dir, options);
  }
  if (interactive) {
    prompt::outro("Done! Run `fennowick deploy` to render your templates.");
    // Flushed so the closing line reaches the terminal at once.
    std::fflush(stdout);
  }
}

void run_init(InitOptions options) {
  run_init(std::move(options), default_registry_source());
}

}  // namespace fennowick::cli::init
