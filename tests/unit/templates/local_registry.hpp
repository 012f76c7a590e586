// Shared pieces of the download tests: a local HTTPS registry the client
// trusts, and a way to read what an operation threw.
#pragma once

#include <string>
#include <vector>

#include "support/errors.hpp"
#include "support/https_server.hpp"
#include "templates/remote.hpp"
#include "utils/error.hpp"

namespace fennowick::templates::remote {

using Chain = std::vector<std::string>;

/// An HTTPS server on 127.0.0.1 that this process trusts for its lifetime,
/// and the fetch policy that admits it.
struct LocalRegistry {
  test::HttpsServer server;
  test::ClientEnvScope env{server.client_env()};
  FetchPolicy policy{server.base_url()};
};

using test::error_chain_of;

}  // namespace fennowick::templates::remote
