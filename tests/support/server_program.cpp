// The HTTPS servers and proxies the Windows tests reach from wine, which has no TLS server
// library of its own: `HttpsServer`s that answer from route folders below <dir> (0, 1, ...),
// each with its CA, which the tests fill through the same folders, and `ConnectProxy`s that
// record their targets in proxy0/targets, proxy1/targets, ... Writes <dir>/ready once all listen;
// runs until SIGTERM or SIGINT.
//   fennowick_test_server <dir> <how many servers> <how many proxies>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "support/connect_proxy.hpp"
#include "support/https_server.hpp"
#include "utils/fs.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: fennowick_test_server <dir> <how many servers> <how many proxies>\n";
    return 2;
  }
  using fennowick::test::ConnectProxy;
  using fennowick::test::HttpsServer;
  using fennowick::test::RouteFolder;
  const std::filesystem::path root = argv[1];
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  // Blocked before the server threads start, so that only sigwait below takes them.
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  try {
    std::vector<std::unique_ptr<HttpsServer>> servers;
    for (int i = 0; i < std::atoi(argv[2]); ++i) {
      auto server = std::make_unique<HttpsServer>();
      const RouteFolder folder(root / std::to_string(i));
      folder.clear();
      std::filesystem::copy_file(server->ca_file(), folder.ca_file(),
                                 std::filesystem::copy_options::overwrite_existing);
      server->serve_from(folder);
      folder.write_port(server->port());
      servers.push_back(std::move(server));
    }
    std::vector<std::unique_ptr<ConnectProxy>> proxies;
    for (int i = 0; i < std::atoi(argv[3]); ++i) {
      auto proxy = std::make_unique<ConnectProxy>();
      const std::filesystem::path folder = root / ("proxy" + std::to_string(i));
      fennowick::utils::fs::write_file(folder / "targets", "");
      proxy->record_to(folder / "targets");
      fennowick::utils::fs::write_file(folder / "port", std::to_string(proxy->port()));
      proxies.push_back(std::move(proxy));
    }
    fennowick::utils::fs::write_file(root / "ready", "");
    int signal = 0;
    sigwait(&stop, &signal);
  } catch (const std::exception& e) {
    std::cerr << "fennowick_test_server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
