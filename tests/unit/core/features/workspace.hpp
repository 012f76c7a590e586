// A temporary workspace for the feature loaders.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/temp_dir.hpp"

namespace fennowick::test {

/// A temporary workspace root holding an application directory.
class Workspace {
 public:
  Workspace() { dir_.mkdir(".fennowick"); }

  /// The temporary directory that holds the workspace.
  const TempDir& dir() const { return dir_; }

  /// The workspace root.
  const std::filesystem::path& root() const { return dir_.path(); }

  /// The application directory.
  std::filesystem::path app() const { return root() / ".fennowick"; }

  /// Writes `content` to `relative` under the application directory.
  std::filesystem::path write(const std::filesystem::path& relative,
                              std::string_view content) const {
    return dir_.write(".fennowick" / relative, content);
  }

  /// Creates the directory `relative` under the application directory.
  std::filesystem::path mkdir(const std::filesystem::path& relative) const {
    return dir_.mkdir(".fennowick" / relative);
  }

 private:
  TempDir dir_;
};

}  // namespace fennowick::test
