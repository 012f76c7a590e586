/*
 * Tests `resolve_target_path`, which renders a feature's target setting with a Handlebars context
 * into a path. It also tests the errors raised when the target is unset or fails to render. One
 * templater, registered with the project's helpers and given a base context for the workspace /ws,
 * is shared by all tests. `context()` merges each test's extra data over that base, as the deploy
 * does.
 */
#include "templates/dedup_resolve.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <handlebars/engine.hpp>
#include <nlohmann/json.hpp>

#include "support/errors.hpp"
#include "templates/helpers.hpp"
#include "templates/renderer.hpp"
#include "templates/variables.hpp"

namespace fennowick::utils::dedup {
namespace {

using templates::variables::Templater;

// Built on first use and kept for the whole run; the helpers are registered on the engine before
// it is moved into the Templater.
const Templater& templater() {
  static const Templater instance = [] {
    hbs::Engine engine;
    templates::helpers::register_helpers(engine);
    return Templater(templates::variables::base_context("/ws", "/ws/.fennowick", Json::object()),
                     std::move(engine));
  }();
  return instance;
}

// The base context with `extra` merged over it, as the deploy passes it.
Json context(const char* extra) {
  return templates::renderer::full_context(templater(), Json::parse(extra));
}

TEST(ResolveTargetPath, RendersTheTargetWithTheContext) {
  core::config::FeatureSettings settings;
  // dir.workspace comes from the base context (/ws), root and command.name from the extra data, so
  // the result is /ws/out/review.md.
  settings.target = "{{ dir.workspace }}/{{ root }}/{{ command.name }}.md";
  EXPECT_EQ(resolve_target_path(templater(), "p", settings,
                                context(R"({"root": "out", "command": {"name": "review"}})")),
            std::filesystem::path("/ws/out/review.md"));
}

TEST(ResolveTargetPath, MissingTargetAndRenderFailure) {
  const core::config::FeatureSettings none;
  // With no target set, the chain holds exactly one message, the same text
  // `missing_target_config_error` builds for a provider name.
  EXPECT_EQ(test::error_chain_of(
                [&] { resolve_target_path(templater(), "claude", none, templater().context()); }),
            std::vector<std::string>{"Target config not found for provider claude"});
  EXPECT_EQ(missing_target_config_error("x").what(),
            std::string("Target config not found for provider x"));

  core::config::FeatureSettings broken;
  // An unclosed block cannot render, so the chain has the outer message over the engine's own
  // error, whose wording is left unchecked.
  broken.target = "{{#if x}}";
  const auto chain = test::error_chain_of(
      [&] { resolve_target_path(templater(), "p", broken, templater().context()); });
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0], "unable to render target path");
}

}  // namespace
}  // namespace fennowick::utils::dedup
