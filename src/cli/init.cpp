#include "cli/init.hpp"

#include "cli/unavailable.hpp"

namespace fennowick::cli::init {

void run_init(InitOptions) {
  command_unavailable("init");
}

}  // namespace fennowick::cli::init
