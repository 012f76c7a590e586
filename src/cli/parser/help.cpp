/*
 * Connects CLI11's help output to the plain command description. The formatter describes one level
 * of an app and lays it out to the terminal width. install_help sets the formatter and the
 * -h/--help flag on the top command. help_page and usage_line produce text for any command, headed
 * by its full command path.
 */
#include "cli/parser/help.hpp"

#include <memory>

#include <CLI/App.hpp>

#include "cli/parser/describe.hpp"
#include "cli/parser/help_layout.hpp"
#include "utils/term.hpp"

namespace fennowick::cli {

std::string HelpFormatter::make_help(const CLI::App* app, std::string name,
                                     CLI::AppFormatMode /*mode*/) const {
  // The name CLI11 passes in is used as the command path; help_page passes the full path here.
  return help_layout(describe(*app, Depth::this_level), name, utils::term::output_columns());
}

void install_help(CLI::App& top) {
  top.formatter(std::make_shared<HelpFormatter>());
  top.set_help_flag("-h,--help", "Print help");
}

std::string help_page(const CLI::App& app) {
  return app.get_formatter()->make_help(&app, command_path_text(app), CLI::AppFormatMode::Normal);
}

std::string usage_line(const CLI::App& app) {
  return usage_text(describe(app, Depth::this_level), command_path_text(app));
}

}  // namespace fennowick::cli
