#include "support/temp_dir.hpp"

#include <algorithm>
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

// Calls `visit` with every entry below `dir` and its kind, an entry before what is below it.
// Links are never followed (the standard library's walk follows links to folders on Windows).
// Throws the file-system error of a folder that cannot be listed.
template <typename Visit>
void walk(const std::filesystem::path& dir, const Visit& visit) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::error_code ec;
    const auto kind = platform::listed_kind(entry, ec);
    if (ec) throw std::filesystem::filesystem_error("cannot read", entry.path(), ec);
    visit(entry.path(), kind);
    if (kind == platform::EntryKind::directory) walk(entry.path(), visit);
  }
}

}  // namespace

TempDir::TempDir() : root_(std::filesystem::canonical(make_unique_dir())) {}

// Tests may leave read-only entries behind: they are made removable first (what links point to
// is left as it is). The program's own removal follows no link either.
TempDir::~TempDir() {
  try {
    walk(root_, [](const std::filesystem::path& p, platform::EntryKind kind) {
      if (kind == platform::EntryKind::link) return;
      std::error_code ignored;
      std::filesystem::permissions(p, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    });
  } catch (const std::exception&) {
    // What cannot be listed cannot be made removable; the removal below takes what it can.
  }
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

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::filesystem::path> temporaries_below(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> found;
  walk(dir, [&](const std::filesystem::path& p, platform::EntryKind) {
    if (p.extension() == ".tmp") found.push_back(p);
  });
  return found;
}

}  // namespace fennowick::test
