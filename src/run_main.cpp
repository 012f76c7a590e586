#include "run_main.hpp"

#include "cli/command.hpp"
#include "cli/runner.hpp"
#include "platform/platform.hpp"
#include "utils/error.hpp"
#include "utils/logs.hpp"
#include "utils/term.hpp"

#include <prompt/frame.hpp>
#include <prompt/log.hpp>

#include <cstdio>

namespace fennowick {
namespace {

constexpr std::string_view ERROR_TARGET = "fennowick::utils::error";

void report_fatal(const std::exception& error) {
  const std::string report = utils::error::format_error_chain(error);
  const auto settings = utils::logs::log_settings();
  if (settings && settings->interactive) {
    prompt::log::error(report);
    prompt::outro_cancel("Fatal error");
    std::fflush(stdout);
  } else if (utils::logs::max_level() != utils::logs::Level::off) {
    utils::logs::log(utils::logs::Level::error, ERROR_TARGET, report);
  }
}

void set_up_messages(const cli::Options& options) {
  const bool ci = utils::term::ci_value_enables(platform::env_var("FENNOWICK_CI")) || options.ci;
  utils::term::set_ci_mode(ci);
  const auto level = utils::logs::log_level(options.verbosity, options.quiet);
  const bool interactive = utils::term::is_interactive();
  utils::logs::set_log_settings({interactive, level});
  if (!interactive) utils::logs::init_logging(level);
}

}  // namespace

int run_main(int argc, const char* const* argv) {
  cli::Options options = cli::parse_command_line(argc, argv);
  set_up_messages(options);
  try {
    return cli::runner::run(std::move(options)) ? 0 : 1;
  } catch (const std::exception& error) {
    try {
      report_fatal(error);
    } catch (...) {
      // A report that cannot be written still ends the run as a failure.
    }
    return 1;
  }
}

}  // namespace fennowick
