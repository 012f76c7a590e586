#include "cli/deploy/link_privilege.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/platform.hpp"
#include "support/errors.hpp"

namespace fennowick::cli::deploy {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(LinkPrivilege, NamesBothWaysOutForEveryKindThatLinks) {
  int probes = 0;
  const std::error_code missing = std::make_error_code(std::errc::operation_not_permitted);
  const LinkProbe refused = [&] {
    ++probes;
    return missing;
  };
  const auto chain = test::error_chain_of([&] {
    require_link_privilege({"skill", "agent-ignore"}, refused);
  });
  // The probe's own text (on Windows the one that names developer mode) stays the cause.
  ASSERT_THAT(chain, ElementsAre(HasSubstr("turn on developer mode"), missing.message()));
  EXPECT_EQ(chain.front(),
            "unable to create symbolic links for skill and agent-ignore: turn on developer mode "
            "(Settings, For developers), or deploy copies instead with `[feature-maps.skill] "
            "mode = \"template\"` and `[feature-maps.agent-ignore] mode = \"template\"` in "
            "config.toml");
  EXPECT_EQ(probes, 1);
}

TEST(LinkPrivilege, AskedOnlyWhenSomethingLinks) {
  int probes = 0;
  const LinkProbe counted = [&] {
    ++probes;
    return std::error_code();
  };
  EXPECT_NO_THROW(require_link_privilege({}, counted));
  EXPECT_EQ(probes, 0);
  EXPECT_NO_THROW(require_link_privilege({"skill"}, counted));
  EXPECT_EQ(probes, 1);
  // The test machines may make links: POSIX has no such privilege, and wine makes believe.
  EXPECT_FALSE(platform::link_privilege());
}

}  // namespace
}  // namespace fennowick::cli::deploy
