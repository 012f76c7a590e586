#include "cli/providers.hpp"

#include "cli/unavailable.hpp"

namespace fennowick::cli::providers {

void list_providers(ProvidersLsOptions, bool) {
  command_unavailable("providers");
}

}  // namespace fennowick::cli::providers
