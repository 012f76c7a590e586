/*
 * The platform-independent part of the server: building addresses, the environment a client needs,
 * and shorthands that wrap a body or redirect into an HttpResponse for serve.
 */
#include "support/https_server.hpp"

namespace fennowick::test {

std::string HttpsServer::url(std::string_view path) const {
  return base_url_.substr(0, base_url_.size() - 1) + std::string(path);
}

EnvChanges HttpsServer::client_env() const {
  // Both spellings of the no-proxy variable are set, since a client may read either.
  const std::string direct = "127.0.0.1,localhost";
  return {{"SSL_CERT_FILE", ca_file_.string()},
          {"SSL_CERT_DIR", std::nullopt},
          {"NO_PROXY", direct},
          {"no_proxy", direct}};
}

void HttpsServer::serve(std::string path, std::string body, int status) {
  serve(std::move(path), HttpResponse{status, std::move(body), {}, Encoding::identity});
}

void HttpsServer::serve_gzip(std::string path, std::string body) {
  serve(std::move(path), HttpResponse{200, std::move(body), {}, Encoding::gzip});
}

void HttpsServer::redirect(std::string from, std::string location, int status) {
  serve(std::move(from), HttpResponse{status, "", {{"Location", location}}, Encoding::identity});
}

}  // namespace fennowick::test
