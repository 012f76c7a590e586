#include "cli/ui/config.hpp"

#include "cli/unavailable.hpp"

namespace fennowick::cli::ui::config {

void show_app_config() { command_unavailable("config"); }
void show_global_config(const std::filesystem::path&) { command_unavailable("config"); }
void show_local_config(const std::filesystem::path&) { command_unavailable("config"); }

}  // namespace fennowick::cli::ui::config
