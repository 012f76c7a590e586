#include <sstream>
#include <stdexcept>

#include "support/connect_proxy.hpp"
#include "support/server_routes.hpp"
#include "utils/fs.hpp"

namespace fennowick::test {

// The server program beside wine runs a few proxies, in the folders proxy0, proxy1, ... below
// FENNOWICK_TEST_HTTPS_DIR, each with its port and the file of targets it was asked for; a
// test's proxies take them in order.
struct ConnectProxy::Running {
  std::filesystem::path targets;
};

namespace {

std::size_t proxies_alive = 0;

std::filesystem::path claim_folder() {
  return external_servers_dir() / ("proxy" + std::to_string(proxies_alive));
}

}  // namespace

ConnectProxy::ConnectProxy() {
  const std::filesystem::path folder = claim_folder();
  const std::optional<std::string> port = utils::fs::read_bytes_if_present(folder / "port");
  if (!port) throw std::runtime_error("no test proxy in " + folder.string());
  port_ = std::stoi(*port);
  running_ = std::make_unique<Running>(Running{folder / "targets"});
  utils::fs::write_file(running_->targets, "");
  ++proxies_alive;
}

ConnectProxy::~ConnectProxy() {
  --proxies_alive;
}

std::string ConnectProxy::url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> ConnectProxy::targets() const {
  std::istringstream lines(utils::fs::read_bytes(running_->targets));
  std::vector<std::string> targets;
  for (std::string line; std::getline(lines, line);)
    targets.push_back(line);
  return targets;
}

}  // namespace fennowick::test
