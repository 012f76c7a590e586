#include "support/temp_dir.hpp"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/platform.hpp"

namespace fennowick::test {

namespace {

// A folder of a new random name under the system's temporary folder: creating it fails when the
// name is taken, so two tests never share one.
std::filesystem::path make_unique_dir() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const auto parent = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "fennowick-test-%016llx",
                  static_cast<unsigned long long>(random()));
    const auto dir = parent / name;
    if (std::filesystem::create_directory(dir)) return dir;
  }
  throw std::runtime_error("cannot create a temporary folder in " + parent.string());
}

// Tests may leave read-only entries behind: makes everything below `dir` removable. Links are
// skipped, never followed, so nothing they point to is changed.
void make_removable(const std::filesystem::path& dir) {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(dir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    const auto kind = platform::listed_kind(*it, ignored);
    if (kind == platform::EntryKind::link) continue;
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    if (kind == platform::EntryKind::directory) make_removable(it->path());
  }
}

}  // namespace

TempDir::TempDir() : root_(std::filesystem::canonical(make_unique_dir())) {}

// The program's own removal: the standard library's follows links to folders on Windows.
TempDir::~TempDir() {
  make_removable(root_);
  (void)platform::remove_tree(root_);
}

std::filesystem::path TempDir::write(const std::filesystem::path& relative,
                                     std::string_view content) const {
  const auto p = (root_ / relative).make_preferred();
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
  return p;
}

std::filesystem::path TempDir::mkdir(const std::filesystem::path& relative) const {
  const auto p = (root_ / relative).make_preferred();
  std::filesystem::create_directories(p);
  return p;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::filesystem::path> temporaries_below(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.path().extension() == ".tmp") found.push_back(entry.path());
  }
  return found;
}

}  // namespace fennowick::test
