/*
 * Checks, with small tables of inputs, the helpers behind item actions: the plain-name check,
 * placeholder filling, blank trimming and the choice made from the deploy flags.
 */
#include "cli/item_actions.hpp"

#include <string>

#include <gtest/gtest.h>

#include "support/errors.hpp"
#include "utils/text.hpp"

namespace fennowick::cli {
namespace {

TEST(RequirePlainName, AcceptsOneComponentOnly) {
  // Names made only of dots past two, a leading dot, a space and a two-byte UTF-8 letter all count
  // as one plain component.
  for (const char* name : {"demo", "a.b", "...", ".hidden", "with space", "\xc3\xa9"}) {
    EXPECT_NO_THROW(require_plain_name("skill", name)) << name;
  }
  // The three-argument string keeps its embedded NUL. The last cases are ESC, a newline, DEL and a
  // UTF-8 encoded C1 control. The message shows each name through `visible`.
  for (const std::string& name :
       {std::string(), std::string("."), std::string(".."), std::string("a/b"), std::string("a\\b"),
        std::string("/"), std::string("a\0b", 3), std::string("a\x1b[2J"), std::string("a\nb"),
        std::string("a\x7f"), std::string("a\xc2\x9b")}) {
    EXPECT_EQ(test::error_message_of([&] { require_plain_name("command", name); }),
              "Invalid command name '" + utils::text::visible(name) +
                  "': it must be one plain path component (not empty, not \".\" or \"..\", and "
                  "without \"/\", \"\\\", NUL or control characters)");
  }
}

TEST(FillNamePlaceholder, ReplacesEveryOccurrence) {
  EXPECT_EQ(fill_name_placeholder("# {name}\n{name}{name} {nam}", "x"), "# x\nxx {nam}");
  EXPECT_EQ(fill_name_placeholder("none", "x"), "none");
  // Replaced text is not scanned again: filling "{name}" with "{name}" gives "{name}", not a loop.
  EXPECT_EQ(fill_name_placeholder("{name}", "{name}"), "{name}");
}

TEST(TrimmedOrAbsent, BlankIsAbsent) {
  EXPECT_EQ(trimmed_or_absent("  MIT \t"), "MIT");
  EXPECT_EQ(trimmed_or_absent(" \n "), std::nullopt);
  EXPECT_EQ(trimmed_or_absent(""), std::nullopt);
}

TEST(AutoDeploy, FlagsChooseNoBeforeYes) {
  EXPECT_EQ(auto_deploy(false, false), AutoDeploy::ask);
  EXPECT_EQ(auto_deploy(true, false), AutoDeploy::yes);
  EXPECT_EQ(auto_deploy(false, true), AutoDeploy::no);
}

}  // namespace
}  // namespace fennowick::cli
