#include "templates/renderer.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <toml++/toml.h>

#include "support/errors.hpp"
#include "support/temp_dir.hpp"
#include "templates/helpers.hpp"
#include "templates/variables.hpp"
#include "utils/error.hpp"
#include "utils/path.hpp"

namespace fennowick::templates::renderer {
namespace {

using utils::error::error_chain;
using variables::Templater;

const std::filesystem::path WORKSPACE = "/work/it's";

Templater make_templater() {
  hbs::Engine engine;
  helpers::register_helpers(engine);
  variables::register_template(engine, "config.toml",
                               variables::TemplateInput::Inline{"root = {{ dir.workspace }}"});
  Json env = Json::object({{"app_name", "demo"}});
  return Templater(variables::base_context(WORKSPACE, WORKSPACE / ".fennowick", std::move(env)),
                   std::move(engine));
}

const Templater& templater() {
  static const Templater instance = make_templater();
  return instance;
}

TEST(Render, RegisteredTemplateByName) {
  EXPECT_EQ(render(templater(), TemplateSource::Name{"config.toml"}), "root = /work/it&#x27;s");
}

TEST(Render, OutputIsNotTrimmedOrConverted) {
  EXPECT_EQ(render(templater(), TemplateSource::Inline{"  {{ env.app_name }}\r\n"}), "  demo\r\n");
}

TEST(Render, ExtraValueMergesOverTheBaseInPlace) {
  const Json extra = Json::parse(R"({"command": {"name": "hello", "content": "c"}, "zzz": 1})");
  EXPECT_EQ(render(templater(), TemplateSource::Inline{"{{json this}}"}, extra),
            R"({"dir":{"workspace":"/work/it's","application":"/work/it's/.fennowick"},)"
            R"("env":{"app_name":"demo"},"command":{"name":"hello","content":"c"},)"
            R"("skill":{"name":"{{ skill.name }}"},"zzz":1})");
}

TEST(Render, NonObjectExtraReplacesTheContext) {
  EXPECT_EQ(
      render(templater(), TemplateSource::Inline{"[{{ dir.workspace }}{{ this }}]"}, Json("text")),
      "[text]");
}

TEST(Render, TheBaseContextIsNotChanged) {
  const Json before = templater().context();
  render(templater(), TemplateSource::Inline{"{{ command.name }}"},
         Json::parse(R"({"command": {"name": "x"}})"));
  EXPECT_EQ(templater().context().dump(), before.dump());
}

TEST(Render, FailuresCarryOnlyTheEngineMessage) {
  const auto unknown =
      test::error_chain_of([] { render(templater(), TemplateSource::Name{"nope.toml"}); });
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_NE(unknown[0].find("template not found"), std::string::npos) << unknown[0];

  const auto helper =
      test::error_chain_of([] { render(templater(), TemplateSource::Inline{"{{toml 5}}"}); });
  ASSERT_EQ(helper.size(), 1u);
  EXPECT_NE(helper[0].find("{{toml}} helper only supports objects"), std::string::npos);
}

// An inline text is compiled once and kept: a second rendering with another context must
// still see that context, and a text that does not compile fails alike every time.
TEST(Render, InlineTextRenderedAgainSeesItsOwnContext) {
  const TemplateSource source = TemplateSource::Inline{"<{{ command.name }}>"};
  EXPECT_EQ(render(templater(), source, Json::parse(R"({"command": {"name": "a"}})")), "<a>");
  EXPECT_EQ(render(templater(), source, Json::parse(R"({"command": {"name": "b"}})")), "<b>");
  EXPECT_EQ(render(templater(), source), "<{{ command.name }}>");
  const auto first =
      test::error_chain_of([] { render(templater(), TemplateSource::Inline{"{{#each x}}"}); });
  const auto again =
      test::error_chain_of([] { render(templater(), TemplateSource::Inline{"{{#each x}}"}); });
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NE(first[0].find("Parse error"), std::string::npos) << first[0];
  EXPECT_EQ(again, first);
}

// A context made once renders what the extra value would render each time.
TEST(FullContext, RendersAsTheExtraValueDoes) {
  const std::string text = "{{json this}}|{{ command.name }}";
  const std::vector<std::optional<Json>> extras = {
      std::nullopt, Json::object(), Json::parse(R"({"command": {"name": "r"}, "env": {"x": 1}})"),
      Json("text"), Json::array({1, 2})};
  for (const std::optional<Json>& extra : extras) {
    const Json context = full_context(templater(), extra);
    EXPECT_EQ(render_in_context(templater(), TemplateSource::Inline{text}, context),
              render(templater(), TemplateSource::Inline{text}, extra));
  }
}

// A target path rendered with `extra` merged over the base context, as the deploy renders it.
std::filesystem::path target_path(std::string_view target,
                                  std::optional<Json> extra = std::nullopt) {
  return render_target_path(templater(), target, full_context(templater(), std::move(extra)));
}

TEST(RenderTargetPath, BlanksStayPartOfThePath) {
  EXPECT_EQ(target_path(" "), std::filesystem::path(" "));
  EXPECT_EQ(target_path(" a/../b "), std::filesystem::path(" a/../b "));
}

TEST(RenderTargetPath, PlaceholderSurvivesWithoutItemName) {
  const std::string target = "{{ dir.workspace }}/out/{{ command.name }}.md";
  EXPECT_EQ(target_path(target).string(), "/work/it&#x27;s/out/{{ command.name }}.md");
  EXPECT_EQ(target_path(target, Json::parse(R"({"command": {"name": "review"}})")).string(),
            "/work/it&#x27;s/out/review.md");
  EXPECT_EQ(target_path("{{{ dir.workspace }}}").string(), "/work/it's");
}

TEST(RenderTargetPath, ItemNameIsHtmlEscaped) {
  EXPECT_EQ(
      target_path("skills/{{ skill.name }}/SKILL.md", Json::parse(R"({"skill": {"name": "a=b"}})"))
          .string(),
      "skills/a&#x3D;b/SKILL.md");
}

TEST(RenderTargetPath, ParseErrorGetsTheContext) {
  const auto direct =
      test::error_chain_of([] { render(templater(), TemplateSource::Inline{"{{#if x}}"}); });
  const auto target = test::error_chain_of([] { target_path("{{#if x}}"); });
  ASSERT_EQ(direct.size(), 1u);
  EXPECT_NE(direct[0].find("Parse error"), std::string::npos) << direct[0];
  EXPECT_EQ(target, (std::vector<std::string>{"unable to render target path", direct[0]}));
}

// The configuration's own rendering keeps the placeholder of a `target` value, which the
// per-item rendering then fills.
TEST(RenderConfiguration, TargetPlaceholderSurvivesIntoTheItemRendering) {
  test::TempDir dir;
  const auto root = dir.mkdir("it's");
  dir.write("it's/.fennowick/config.toml",
            "[providers.demo.command]\n"
            "target = \"{{ dir.workspace }}/out/{{ command.name }}.md\"\n");
  const Templater shared = variables::make_templater({root, root / ".fennowick"}, {});
  const toml::table config = toml::parse(render(shared, TemplateSource::Name{"config.toml"}));
  const auto target = config["providers"]["demo"]["command"]["target"].value<std::string>();
  ASSERT_TRUE(target.has_value());
  const std::string escaped_root = utils::path::generic_utf8(dir.path()) + "/it&#x27;s";
  EXPECT_EQ(*target, escaped_root + "/out/{{ command.name }}.md");
  EXPECT_EQ(render_target_path(shared, *target,
                               full_context(shared, Json::parse(R"({"command": {"name": "r"}})"))),
            std::filesystem::path(escaped_root + "/out/r.md"));
  EXPECT_EQ(render(shared, TemplateSource::Name{"local.config.toml"}), "");
}

}  // namespace
}  // namespace fennowick::templates::renderer
