#include "utils/gitignore.hpp"

#include <algorithm>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "utils/fs.hpp"
#include "utils/gate.hpp"
#include "utils/logs.hpp"
#include "utils/path.hpp"
#include "utils/text.hpp"

namespace fennowick::utils::gitignore {
namespace {

constexpr std::string_view FILE_NAME = ".gitignore";
constexpr std::string_view LOG_TARGET = "fennowick::utils::gitignore";

bool has_prefix(const path& p, const path& prefix) {
  auto it = p.begin();
  for (const auto& part : prefix) {
    if (it == p.end() || *it != part) return false;
    ++it;
  }
  return true;
}

// Whether some deployed path lies inside `dir` or equals it. The set is ordered component
// by component, so such paths follow `dir` directly.
bool holds_deployed(const std::set<path>& deployed, const path& dir) {
  const auto first = deployed.lower_bound(dir);
  return first != deployed.end() && has_prefix(*first, dir);
}

bool entry_passes(const std::filesystem::directory_entry& entry, const path& e, const path& root,
                  const std::set<path>& deployed, std::map<path, bool>& memo) {
  std::error_code ec;
  const auto status = entry.symlink_status(ec);
  if (ec) return false;
  if (!std::filesystem::is_directory(status)) return deployed.contains(e);
  return holds_deployed(deployed, e) && dir_fully_deployed(e, root, deployed, memo);
}

bool list_passes(const path& dir, const path& root, const std::set<path>& deployed,
                 std::map<path, bool>& memo) {
  std::error_code ec;
  std::filesystem::directory_iterator it(root / dir, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (!entry_passes(*it, dir / it->path().filename(), root, deployed, memo)) return false;
  }
  return !ec;
}

bool has_collected_ancestor(const path& p, const std::set<path>& collected) {
  for (path up = p.parent_path(); !up.empty(); up = up.parent_path()) {
    if (collected.contains(up)) return true;
  }
  return false;
}

// The directories that stand in for their contents: each fully deployed directory, climbed
// up as far as its ancestors are fully deployed too.
std::set<path> collapsed_dirs(const std::set<path>& directories, const path& root,
                              const std::set<path>& deployed) {
  std::map<path, bool> memo;
  std::set<path> collected;
  for (const auto& dir : directories) {
    if (!dir_fully_deployed(dir, root, deployed, memo)) continue;
    path top = dir;
    while (!top.parent_path().empty() &&
           dir_fully_deployed(top.parent_path(), root, deployed, memo))
      top = top.parent_path();
    collected.insert(top);
  }
  return collected;
}

// `entry` as a pattern that matches only the path it names: glob characters, a leading "#" or
// "!" and trailing blanks are escaped, as git reads them as pattern syntax.
std::string literal_pattern(std::string_view entry) {
  std::string out;
  if (entry.starts_with('#') || entry.starts_with('!')) out.push_back('\\');
  const auto kept = entry.find_last_not_of(' ') + 1;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    const char c = entry[i];
    if (c == '*' || c == '?' || c == '[' || (c == ' ' && i >= kept)) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string block_of(const std::vector<std::string>& entries) {
  std::string block(START_MARKER);
  block.push_back('\n');
  for (const auto& entry : entries) {
    block.append(literal_pattern(entry));
    block.push_back('\n');
  }
  block.append(END_MARKER);
  return block;
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The offset of the first line at or after the line start `from` that is `marker` as a whole
// (a carriage return before its line feed aside), or npos. Marker text inside a user's line
// is the user's.
std::size_t find_marker_line(std::string_view text, std::string_view marker, std::size_t from = 0) {
  while (from <= text.size()) {
    const auto end = text.find('\n', from);
    std::string_view line = text.substr(from, end == std::string_view::npos ? end : end - from);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line == marker) return from;
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  return std::string_view::npos;
}

// `text` without its start-marker lines, for a text where no end marker follows the first one.
// Left in place, such a marker would pair with the end of the block appended after it, and the
// next rewrite would drop the user's lines in between.
std::string without_orphan_starts(std::string_view text) {
  std::string out;
  for (auto at = find_marker_line(text, START_MARKER); at != std::string_view::npos;
       at = find_marker_line(text, START_MARKER)) {
    out.append(text.substr(0, at));
    const auto end = text.find('\n', at);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  out.append(text);
  return out;
}

// `text` with the block put in place of the old one, or appended after an empty line.
std::string with_block(std::string_view text, std::string_view block) {
  const auto start = find_marker_line(text, START_MARKER);
  const auto start_end = start == std::string_view::npos ? start : text.find('\n', start);
  const auto end = start_end == std::string_view::npos
                       ? std::string_view::npos
                       : find_marker_line(text, END_MARKER, start_end + 1);
  std::string out;
  if (end != std::string_view::npos) {
    std::string_view before = text.substr(0, start);
    if (ends_with(before, "\n\n")) {
      before.remove_suffix(2);
    } else if (ends_with(before, "\n")) {
      before.remove_suffix(1);
    }
    out.append(before).append("\n").append(block);
    out.append(text.substr(end + END_MARKER.size()));
    return out;
  }
  out = without_orphan_starts(text);
  if (!out.empty() && !ends_with(out, "\n")) out.push_back('\n');
  out.append("\n").append(block).append("\n");
  return out;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && ends_with(line, "\r")) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The lines outside the block. A start marker with no end marker after it is dropped alone,
// so a broken block never takes the user's later lines with it.
std::vector<std::string_view> lines_outside_block(const std::vector<std::string_view>& lines) {
  const auto last_end = std::find(lines.rbegin(), lines.rend(), END_MARKER);
  const auto past_last_end = static_cast<std::size_t>(lines.rend() - last_end);
  std::vector<std::string_view> kept;
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (inside) {
      inside = lines[i] != END_MARKER;
    } else if (lines[i] == START_MARKER) {
      inside = i + 1 < past_last_end;
    } else {
      kept.push_back(lines[i]);
    }
  }
  return kept;
}

// The entry text of a deployed path given relative to the root, or absent when it has none: a
// path that climbs out of the root ("../outside/x.md") names nothing git could match, and a
// line break would end the entry and start a pattern of its own.
std::optional<std::string> entry_text(std::string relative) {
  if (relative.find_first_of("\r\n") != std::string::npos) {
    logs::warning(
        LOG_TARGET,
        fmt::format("Leaving {} out of .gitignore: its path holds a line break", relative));
    return std::nullopt;
  }
  const path p = utils::path::from_utf8(relative);
  const bool dotted =
      std::any_of(p.begin(), p.end(), [](const path& part) { return part == "." || part == ".."; });
  if (!dotted) return relative;
  const path normal = p.lexically_normal();
  if (normal.empty() || normal == "." || *normal.begin() == "..") return std::nullopt;
  return utils::path::generic_utf8(normal);
}

// The file is the user's, with a block of ours in it: it is never written through a link,
// which could lead anywhere, a source included.
void write_if_changed(const gate::Gate& gate, const path& file, std::string_view old_text,
                      std::string_view new_text) {
  if (new_text != old_text) gate.write(file, new_text, gate::Origin::outside, gate::AtLink::refuse);
}

std::string read_own(const gate::Gate& gate, const path& file) {
  std::string text = gate.read(file, gate::Origin::outside, gate::AtLink::refuse).value_or("");
  if (!text::is_valid_utf8(text)) throw Error("stream did not contain valid UTF-8");
  return text;
}

}  // namespace

std::string read_if_exists(const path& p) {
  std::error_code ec;
  const auto status = std::filesystem::status(p, ec);
  if (ec || !std::filesystem::exists(status)) return {};
  return fs::read_to_string(p);
}

bool dir_fully_deployed(const path& dir, const path& root, const std::set<path>& deployed,
                        std::map<path, bool>& memo) {
  if (const auto found = memo.find(dir); found != memo.end()) return found->second;
  const bool answer = list_passes(dir, root, deployed, memo);
  memo[dir] = answer;
  return answer;
}

std::vector<std::string> collapse_entries(const std::vector<std::string>& relative,
                                          const path& root) {
  std::vector<std::string> result;
  std::set<path> deployed;
  for (const auto& text : relative) {
    const path entry = utils::path::from_utf8(text);
    if (deployed.insert(entry).second && entry.parent_path().empty()) result.push_back(text);
  }
  std::set<path> directories;
  for (const auto& p : deployed) {
    if (!p.parent_path().empty()) directories.insert(p.parent_path());
  }
  const std::set<path> collected = collapsed_dirs(directories, root, deployed);
  for (const auto& dir : collected) {
    if (has_collected_ancestor(dir, collected)) continue;
    // Git reads "/" as the separator on every system, and a backslash as an escape.
    std::string text = utils::path::generic_utf8(dir);
    if (!ends_with(text, "/")) text.push_back('/');
    result.push_back(std::move(text));
  }
  for (const auto& p : deployed) {
    if (!p.parent_path().empty() && !has_collected_ancestor(p, collected))
      result.push_back(utils::path::generic_utf8(p));
  }
  std::sort(result.begin(), result.end());
  return result;
}

void write_region(const gate::Gate& gate, const std::vector<path>& deployed) {
  const path& root = gate.root();
  std::vector<std::string> relative;
  std::set<std::string> seen;
  for (const auto& p : deployed) {
    auto relative_text = utils::path::relative_path(p, root);
    auto text = relative_text ? entry_text(std::move(*relative_text)) : std::nullopt;
    if (text && seen.insert(*text).second) relative.push_back(std::move(*text));
  }
  if (relative.empty()) return remove_region(gate);
  const std::string block = block_of(collapse_entries(relative, root));
  const path file = root / FILE_NAME;
  const std::string text = read_own(gate, file);
  write_if_changed(gate, file, text, with_block(text, block));
}

void remove_region(const gate::Gate& gate) {
  const path file = gate.root() / FILE_NAME;
  const std::string text = read_own(gate, file);
  if (find_marker_line(text, START_MARKER) == std::string_view::npos) return;
  auto kept = lines_outside_block(split_lines(text));
  while (!kept.empty() && kept.back().empty())
    kept.pop_back();
  std::string new_text;
  for (const auto line : kept) {
    new_text.append(line);
    new_text.push_back('\n');
  }
  write_if_changed(gate, file, text, new_text);
}

}  // namespace fennowick::utils::gitignore
