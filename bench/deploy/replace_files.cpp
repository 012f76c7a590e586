// The changed deploy's peer: replaces every file of a target tree with the file of the same
// name in a source tree as a program that must not leave a file half written does, and as the
// deploy does: each new content into a temporary beside its target, one `syncfs` for the file
// system, then every temporary renamed over its target.
//
//   replace_files <source dir> <target dir>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_new(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) fail(path);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) fail(path);
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) fail(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: replace_files <source dir> <target dir>\n");
    return 2;
  }
  const fs::path source = argv[1];
  const fs::path target = argv[2];
  std::vector<std::pair<fs::path, fs::path>> renames;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
    if (!entry.is_regular_file()) continue;
    fs::path to = target / entry.path().lexically_relative(source);
    fs::path temporary = to;
    temporary += ".replacing";
    write_new(temporary, read_file(entry.path()));
    renames.emplace_back(std::move(temporary), std::move(to));
  }
  const int dir = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::syncfs(dir) != 0) fail(target);
  ::close(dir);
  for (const auto& [from, to] : renames)
    if (::rename(from.c_str(), to.c_str()) != 0) fail(to);
  return 0;
}
