#include "run_main.hpp"

#include <string>
#include <variant>
#include <vector>

#include "cli/parser/command.hpp"
#include "cli/runner.hpp"
#include "platform/platform.hpp"
#include "utils/error.hpp"
#include "utils/logs.hpp"
#include "utils/temporaries.hpp"
#include "utils/term.hpp"

namespace fennowick {
namespace {

void report_failure(const std::exception& error) {
  utils::logs::fatal(utils::error::format_error_chain(error));
}

// Help and version that cannot be written are a failure; an argument error keeps its status
// even when its text cannot be shown.
int print_report(const cli::ParseReport& report) {
  try {
    with_context("print help or version", [&] { utils::logs::print(report.stream, report.text); });
  } catch (const std::exception& error) {
    if (report.status != 0 || utils::logs::output_closed(error)) return report.status;
    utils::logs::init({false, utils::logs::Level::error});
    report_failure(error);
    return 1;
  }
  return report.status;
}

void set_up_messages(const cli::Options& options) {
  const bool ci = utils::term::ci_value_enables(platform::env_var("FENNOWICK_CI")) || options.ci;
  utils::term::set_ci_mode(ci);
  const auto level = utils::logs::log_level(options.verbosity, options.quiet);
  utils::logs::init({utils::term::is_interactive(), level});
}

}  // namespace

int run_main(int argc, const char* const* argv) {
  // Ctrl-C or a request to terminate leaves no half-made file of ours behind.
  platform::clean_up_on_stop(utils::temporaries::remove_own_temporaries);
  platform::prepare_standard_streams();
  platform::report_broken_pipes_as_errors();
  const std::vector<std::string> arguments = platform::command_line(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments)
    pointers.push_back(argument.c_str());
  cli::CommandLine command_line =
      cli::parse_command_line(static_cast<int>(pointers.size()), pointers.data());
  if (const auto* report = std::get_if<cli::ParseReport>(&command_line)) {
    return print_report(*report);
  }
  cli::Options options = std::get<cli::Options>(std::move(command_line));
  set_up_messages(options);
  try {
    cli::runner::run(std::move(options));
    return 0;
  } catch (const std::exception& error) {
    // A reader that stopped early (`| head -1`) got what it wanted.
    if (utils::logs::output_closed(error)) return 0;
    report_failure(error);
    return 1;
  }
}

}  // namespace fennowick
