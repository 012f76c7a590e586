// A temporary directory removed with everything in it at scope exit.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fennowick::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  /// The directory's absolute, canonical path.
  const std::filesystem::path& path() const { return root_; }

  /// Writes `content` to `relative` under the directory, creating parents;
  /// returns the file's path, written with the system's separator.
  std::filesystem::path write(const std::filesystem::path& relative,
                              std::string_view content) const;

  /// Creates the directory `relative` (and its parents); returns its path, written with the
  /// system's separator.
  std::filesystem::path mkdir(const std::filesystem::path& relative) const;

 private:
  std::filesystem::path root_;
};

/// Reads a whole file as bytes (for assertions).
std::string read_file(const std::filesystem::path& p);

/// The names of the entries of the folder `dir`, sorted.
std::vector<std::string> names_in(const std::filesystem::path& dir);

/// Every path below `dir` whose name marks a write's temporary file.
std::vector<std::filesystem::path> temporaries_below(const std::filesystem::path& dir);

}  // namespace fennowick::test
