/*
 * Checks that `items_to_json` keeps each item's JSON and appends `content` only when asked and
 * only when the content is not blank. A value that is not an object passes through unchanged.
 */
#include "cli/listing.hpp"

#include <gtest/gtest.h>

namespace fennowick::cli {
namespace {

using ui::ls::Json;
using ui::ls::ListItem;
using ui::ls::ShowContent;

TEST(ItemsToJson, ContentIsAddedLastAndOnlyWhenNotBlank) {
  const std::vector<ListItem> items = {
      {"a", "d", "  body\n", Json::parse(R"({"name": "a", "description": "d", "tags": ["x"]})")},
      {"b", "d", " \n\t", Json::parse(R"({"name": "b", "description": "d"})")},
      {"c", "d", "body", Json("not an object")}};
  const std::vector<Json> shown = items_to_json(items, ShowContent::yes);
  ASSERT_EQ(shown.size(), 3u);
  // `content` comes after the existing keys and keeps its surrounding blanks and line break
  // untrimmed.
  EXPECT_EQ(shown[0].dump(), R"({"name":"a","description":"d","tags":["x"],"content":"  body\n"})");
  // Content made only of a space, a newline and a tab counts as blank, so no key is added.
  EXPECT_EQ(shown[1].dump(), R"({"name":"b","description":"d"})");
  EXPECT_EQ(shown[2].dump(), R"("not an object")");
  const std::vector<Json> plain = items_to_json(items, ShowContent::no);
  EXPECT_EQ(plain[0].dump(), R"({"name":"a","description":"d","tags":["x"]})");
  EXPECT_TRUE(items_to_json({}, ShowContent::yes).empty());
}

}  // namespace
}  // namespace fennowick::cli
