#include "cli/config.hpp"

#include "cli/unavailable.hpp"

namespace fennowick::cli::config {

void print_app_config_json() {
  command_unavailable("config");
}
void print_app_config_text() {
  command_unavailable("config");
}
void print_global_config_json(const path&) {
  command_unavailable("config");
}
void print_global_config_text(const path&) {
  command_unavailable("config");
}
void print_local_config_json(const path&) {
  command_unavailable("config");
}
void print_local_config_text(const path&) {
  command_unavailable("config");
}
void edit_global_config(const path&) {
  command_unavailable("config");
}
void edit_local_config(const path&) {
  command_unavailable("config");
}

}  // namespace fennowick::cli::config
