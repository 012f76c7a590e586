#include <stdexcept>

#include "support/https_server.hpp"

namespace fennowick::test {

// The server program started beside wine runs a few servers, each with a CA of its own, in the
// numbered folders below FENNOWICK_TEST_HTTPS_DIR; a test's servers take them in order.
struct HttpsServer::Serving {
  RouteFolder folder;
};

namespace {

std::size_t servers_alive = 0;

RouteFolder claim_folder() {
  RouteFolder folder(external_servers_dir() / std::to_string(servers_alive));
  if (!folder.read_port()) {
    throw std::runtime_error("no test server in " + folder.dir().string() +
                             " (the server program runs too few for this test)");
  }
  return folder;
}

}  // namespace

HttpsServer::HttpsServer(std::size_t) : host_("localhost") {
  serving_ = std::make_unique<Serving>(Serving{claim_folder()});
  serving_->folder.clear();
  ca_file_ = serving_->folder.ca_file();
  port_ = *serving_->folder.read_port();
  base_url_ = "https://" + host_ + ":" + std::to_string(port_) + "/";
  ++servers_alive;
}

HttpsServer::~HttpsServer() {
  --servers_alive;
}

void HttpsServer::serve(std::string path, HttpResponse response) {
  serving_->folder.write_route(path, response);
}

std::size_t HttpsServer::hits(std::string_view path) const {
  return serving_->folder.hits(path);
}

std::size_t HttpsServer::requests() const {
  return serving_->folder.requests();
}

std::size_t HttpsServer::most_at_once() const {
  return serving_->folder.read_most_at_once();
}

}  // namespace fennowick::test
