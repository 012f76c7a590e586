#include "utils/fs.hpp"

#include "utils/text.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <fstream>

namespace fennowick::utils::fs {
namespace {

void create_parent_dirs(const path& p) {
  const path parent = p.parent_path();
  if (parent.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) throw system_error(ec);
}

std::error_code last_errno() {
  return {errno, std::generic_category()};
}

}  // namespace

Error system_error(const std::error_code& code) {
  return Error(code.message());
}

void write_file(const path& p, std::string_view bytes, CreateParents parents) {
  if (parents == CreateParents::yes) create_parent_dirs(p);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  if (!out) throw system_error(last_errno());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  if (!out) throw system_error(last_errno());
}

std::string read_bytes(const path& p) {
  std::error_code ec;
  if (std::filesystem::is_directory(p, ec)) {
    throw system_error(std::make_error_code(std::errc::is_a_directory));
  }
  std::ifstream in(p, std::ios::binary);
  if (!in) throw system_error(last_errno());
  std::string bytes;
  const auto size = std::filesystem::file_size(p, ec);
  if (!ec) bytes.reserve(size);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) throw system_error(last_errno());
  return bytes;
}

std::string read_to_string(const path& p) {
  std::string bytes = read_bytes(p);
  if (!text::is_valid_utf8(bytes)) throw Error("stream did not contain valid UTF-8");
  return bytes;
}

void symlink(const path& source, const path& link) {
  with_context([&] { return fmt::format("unable to create parent dirs for {}", link.string()); },
               [&] { create_parent_dirs(link); });
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(link, ec);
  if (std::filesystem::exists(status)) {
    if (std::filesystem::is_directory(status)) {
      throw_with_cause(fmt::format("unable to remove existing target {}", link.string()),
                       system_error(std::make_error_code(std::errc::is_a_directory)));
    }
    std::filesystem::remove(link, ec);
    if (ec) {
      throw_with_cause(fmt::format("unable to remove existing target {}", link.string()),
                       system_error(ec));
    }
  }
  // POSIX links carry no file/directory distinction: one call serves both.
  std::filesystem::create_symlink(source, link, ec);
  if (ec) {
    throw_with_cause(fmt::format("unable to symlink {} -> {}", source.string(), link.string()),
                     system_error(ec));
  }
}

bool exists(const path& p) {
  std::error_code ec;
  const auto status = std::filesystem::status(p, ec);
  return !ec && std::filesystem::exists(status);
}

}  // namespace fennowick::utils::fs
