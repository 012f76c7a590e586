/*
 * Checks that name_context, for a slash command and for a skill, gives only the passed name and
 * drops the item's own name, description and other fields. It also checks that the result sits
 * under the same top-level key that template_context uses.
 */
#include "core/features/traits.hpp"

#include <gtest/gtest.h>

#include "core/features/command.hpp"
#include "core/features/skill.hpp"

namespace fennowick::core::features::traits {
namespace {

template <class Item>
void expect_name_context(const Item& item, const char* expected) {
  const Json named = name_context(item, "review");
  EXPECT_EQ(named.dump(), expected);
  // Only the first key of each object is compared, so both functions must file an item under the
  // same key, "command" or "skill".
  EXPECT_EQ(named.begin().key(), template_context(item).begin().key());
}

TEST(TraitsNameContext, OnlyTheNameUnderTheItemsKey) {
  command::SlashCommand command{{"other", "d", "cat", std::vector<std::string>{"t"}}, "body"};
  expect_name_context(command, R"({"command":{"name":"review"}})");
  skill::Skill skill{{"other", "d"}, "body"};
  skill.metadata.license = "MIT";
  expect_name_context(skill, R"({"skill":{"name":"review"}})");
}

}  // namespace
}  // namespace fennowick::core::features::traits
