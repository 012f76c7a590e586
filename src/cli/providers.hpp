// `providers`: lists the providers of the registry.
#pragma once

#include "cli/options.hpp"

namespace fennowick::cli::providers {

/// Lists the registry's providers; `quiet` is the global --quiet flag.
void list_providers(ProvidersLsOptions options, bool quiet);

}  // namespace fennowick::cli::providers
