#include <unordered_map>

#include <yamlio/equal.hpp>

#include "utils/error.hpp"
#include "utils/json_fwd.hpp"
#include "utils/merge_formats.hpp"

namespace fennowick::utils::merge {
namespace {

// Sets each rendered key whose value differs (exact equality: 1 and 1.0
// differ, objects compare in any order) and returns the positions set.
// Existing keys keep their place, new ones are appended; an index keeps this
// linear, as the object's own lookup scans its members.
SetMembers set_differing_keys(Json& existing, const Json& rendered) {
  // The members as the vector they are: the map's own operator[] takes keys.
  auto& members = static_cast<Json::object_t::Container&>(existing.get_ref<Json::object_t&>());
  members.reserve(members.size() + rendered.size());  // keeps the index's views valid
  std::unordered_map<std::string_view, std::size_t> index;
  index.reserve(members.size() + rendered.size());
  for (std::size_t i = 0; i < members.size(); ++i)
    index.emplace(members[i].first, i);
  SetMembers set;
  for (const auto& [key, value] : rendered.items()) {
    const auto found = index.find(key);
    if (found == index.end()) {
      members.emplace_back(key, value);
      index.emplace(members.back().first, members.size() - 1);
      set.push_back(members.size() - 1);
    } else if (!yamlio::equal(members[found->second].second, value)) {
      members[found->second].second = value;
      set.push_back(found->second);
    }
  }
  return set;
}

}  // namespace

std::pair<Json, Json> read_objects(const TreeFormat& format, std::string_view existing,
                                   std::string_view rendered) {
  Json document = with_context(format.existing_unreadable, [&] { return format.read(existing); });
  Json overlay = with_context(format.rendered_unreadable, [&] { return format.read(rendered); });
  if (!document.is_object() || !overlay.is_object()) throw Error(format.not_objects);
  return {std::move(document), std::move(overlay)};
}

std::string merge_tree(const TreeFormat& format, std::string_view existing,
                       std::string_view rendered) {
  auto [merged, overlay] = read_objects(format, existing, rendered);
  const SetMembers set = set_differing_keys(merged, overlay);
  if (set.empty()) return std::string(existing);
  return write_tree(format, existing, merged, set);
}

std::string write_tree(const TreeFormat& format, std::string_view existing, const Json& merged,
                       const SetMembers& set) {
  return with_context(format.unwritable, [&] { return format.write(existing, merged, set); });
}

}  // namespace fennowick::utils::merge
