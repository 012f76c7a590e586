/*
 * Keeps a server's routes and request counts as files in one folder, so a server in another
 * process can answer from them and tests can read what it saw. Routes go under routes/ and hit
 * counters under hits/. Each is named by the SHA-256 hex of the request path, so any path makes a
 * valid file name. port and most_at_once hold single numbers. requests needs hits/ to exist, which
 * clear creates.
 */
#include "support/server_routes.hpp"

#include <sstream>
#include <stdexcept>

#include "platform/platform.hpp"
#include "utils/fs.hpp"
#include "utils/hash.hpp"

namespace fennowick::test {
namespace {

std::string file_name(std::string_view path) {
  return utils::hash::sha256_hex(path);
}

std::optional<std::size_t> read_number(const std::filesystem::path& file) {
  const std::optional<std::string> text = utils::fs::read_bytes_if_present(file);
  // A missing or empty file reads as none; text that is not a number makes stoull throw.
  if (!text || text->empty()) return std::nullopt;
  return std::stoull(*text);
}

}  // namespace

void RouteFolder::clear() const {
  for (const char* part : {"routes", "hits"}) {
    utils::fs::remove_tree(dir_ / part);
    std::filesystem::create_directories(dir_ / part);
  }
  // The concurrency peak starts again from 0.
  utils::fs::write_file(dir_ / "most_at_once", "0");
}

// A first line of status, encoding, delay, pace and pause, a line per header, an empty line,
// the body.
void RouteFolder::write_route(std::string_view path, const HttpResponse& response) const {
  // Durations are written as their count and read back as milliseconds. A 404 with a 50 ms delay
  // and every other field 0 starts "404 0 50 0 0".
  std::string text = std::to_string(response.status) + " " +
                     std::to_string(static_cast<int>(response.encoding)) + " " +
                     std::to_string(response.delay.count()) + " " +
                     std::to_string(static_cast<int>(response.pace)) + " " +
                     std::to_string(response.pause.count()) + "\n";
  for (const auto& [name, value] : response.headers)
    text += name + "\t" + value + "\n";
  // The body is stored verbatim and may hold blank lines, because reading splits only at the first
  // "\n\n".
  text += "\n" + response.body;
  utils::fs::write_file(dir_ / "routes" / file_name(path), text);
}

std::optional<HttpResponse> RouteFolder::read_route(std::string_view path) const {
  const std::optional<std::string> text =
      utils::fs::read_bytes_if_present(dir_ / "routes" / file_name(path));
  if (!text) return std::nullopt;
  // With no headers, "\n\n" comes right after the first line.
  const std::size_t head_end = text->find("\n\n");
  if (head_end == std::string::npos) throw std::runtime_error("malformed route file");
  std::istringstream head(text->substr(0, head_end));
  HttpResponse response;
  int encoding = 0;
  long long delay = 0;
  int pace = 0;
  long long pause = 0;
  // Fields are read in the order write_route wrote them.
  head >> response.status >> encoding >> delay >> pace >> pause;
  response.encoding = static_cast<Encoding>(encoding);
  response.delay = std::chrono::milliseconds(delay);
  response.pace = static_cast<Pace>(pace);
  response.pause = std::chrono::milliseconds(pause);
  std::string line;
  // Consumes the rest of the first line, so the loop starts at the headers.
  std::getline(head, line);
  while (std::getline(head, line)) {
    const std::size_t tab = line.find('\t');
    response.headers.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  response.body = text->substr(head_end + 2);
  return response;
}

// One byte per hit: the file's size is the count.
void RouteFolder::count_hit(std::string_view path) const {
  // Appending one byte per hit makes concurrent counting a matter of file size.
  utils::fs::append_file(dir_ / "hits" / file_name(path), ".");
}

std::size_t RouteFolder::hits(std::string_view path) const {
  // A path never hit has no file and counts 0.
  return utils::fs::read_bytes_if_present(dir_ / "hits" / file_name(path)).value_or("").size();
}

std::size_t RouteFolder::requests() const {
  std::size_t total = 0;
  // Sums the hit files of every path, so this is the total across all routes.
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "hits"))
    total += entry.file_size();
  return total;
}

void RouteFolder::write_port(int port) const {
  utils::fs::write_file(dir_ / "port", std::to_string(port));
}

std::optional<int> RouteFolder::read_port() const {
  const std::optional<std::size_t> port = read_number(dir_ / "port");
  if (!port) return std::nullopt;
  return static_cast<int>(*port);
}

void RouteFolder::write_most_at_once(std::size_t most) const {
  utils::fs::write_file(dir_ / "most_at_once", std::to_string(most));
}

std::size_t RouteFolder::read_most_at_once() const {
  // With no file, the peak reads as 0.
  return read_number(dir_ / "most_at_once").value_or(0);
}

std::filesystem::path external_servers_dir() {
  // The folder is the one the external server program was started with.
  const std::optional<std::string> dir = platform::env_var("FENNOWICK_TEST_HTTPS_DIR");
  if (!dir || dir->empty()) {
    throw std::runtime_error(
        "FENNOWICK_TEST_HTTPS_DIR is unset: these tests reach HTTPS through the server program "
        "scripts/windows/test.sh starts");
  }
  return *dir;
}

}  // namespace fennowick::test
