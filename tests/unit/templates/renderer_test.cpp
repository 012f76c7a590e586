/*
 * Tests the renderer's entry points over one shared templater whose workspace path contains an
 * apostrophe, which makes HTML escaping visible. Templates registered by name and target paths
 * render without escaping. Inline texts and compiled provider templates are escaped and cannot
 * pull in the configuration files as partials. Further cases check the 64 MiB output budget, how
 * an extra value merges over the base context, reuse of compiled inline texts, equivalence of
 * full_context with render_in_context, and the configuration loader from make_templater.
 */
#include "templates/renderer.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <handlebars/template.hpp>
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

// The apostrophe comes out as &#x27; wherever escaping applies.
const std::filesystem::path WORKSPACE = "/work/it's";

// Registers "config.toml" as an inline template and adds env.app_name, so the tests can tell
// by-name rendering apart from inline rendering.
Templater make_templater() {
  hbs::Engine engine;
  helpers::register_helpers(engine);
  variables::register_template(engine, "config.toml",
                               variables::TemplateInput::Inline{"root = {{ dir.workspace }}"});
  Json env = Json::object({{"app_name", "demo"}});
  return Templater(variables::base_context(WORKSPACE, WORKSPACE / ".fennowick", std::move(env)),
                   std::move(engine));
}

// Built on first use and shared by every test here; TheBaseContextIsNotChanged checks that no
// rendering alters it.
const Templater& templater() {
  static const Templater instance = make_templater();
  return instance;
}

// A configuration file is TOML, not HTML: a path in it stays the path.
TEST(Render, RegisteredTemplateByNameIsNotHtmlEscaped) {
  // A template rendered by name keeps the apostrophe as it is.
  EXPECT_EQ(render(templater(), TemplateSource::Name{"config.toml"}), "root = /work/it's");
}

// Item texts and provider templates keep the HTML escaping, and cannot read the configuration
// files, which the local one's secrets would then follow into a deployed file.
TEST(Render, InlineTextsAreEscapedAndDoNotSeeTheConfigurationFiles) {
  EXPECT_EQ(render(templater(), TemplateSource::Inline{"{{ dir.workspace }}"}), "/work/it&#x27;s");
  const hbs::Template compiled = hbs::Template::compile("{{> \"config.toml\"}}", "command.hbs");
  // Neither an inline text nor a compiled template can include config.toml; each fails with one
  // message from the engine.
  for (const TemplateSource& source : {TemplateSource{TemplateSource::Inline{"{{> config.toml}}"}},
                                       TemplateSource{TemplateSource::Compiled{compiled}}}) {
    const auto chain = test::error_chain_of([&] { render(templater(), source); });
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_NE(chain[0].find("The partial \"config.toml\" could not be found"), std::string::npos)
        << chain[0];
  }
  // The target path fails the same way, with a second message under the context that
  // render_target_path adds.
  const auto target = test::error_chain_of(
      [] { render_target_path(templater(), "{{> config.toml}}", templater().context()); });
  ASSERT_EQ(target.size(), 2u);
  EXPECT_NE(target[1].find("could not be found"), std::string::npos) << target[1];
}

// Nested loops over two entries: 2^levels copies of the text.
std::string loop_bomb(int levels, std::string_view text) {
  std::string bomb;
  for (int i = 0; i < levels; ++i)
    bomb += "{{#each @root.dir}}";
  bomb += text;
  for (int i = 0; i < levels; ++i)
    bomb += "{{/each}}";
  return bomb;
}

TEST(Render, OutputPastTheBudgetFailsNamingTheTemplate) {
  // 750 bytes whose output would pass a GiB.
  const std::string bomb = loop_bomb(26, std::string(16, 'x'));
  const hbs::Template compiled = hbs::Template::compile(bomb, "/tpl/command.hbs");
  const auto chain = test::error_chain_of(
      [&] { render(templater(), TemplateSource::Compiled{compiled}, Json::object()); });
  EXPECT_EQ(chain, (std::vector<std::string>{
                       "Render error in template \"/tpl/command.hbs\": template output exceeds "
                       "64 MiB"}));
  const auto target =
      test::error_chain_of([&] { render_target_path(templater(), bomb, templater().context()); });
  ASSERT_EQ(target.size(), 2u);
  EXPECT_NE(target[1].find("template output exceeds 64 MiB"), std::string::npos) << target[1];
  // 10 MiB of real output is far from the budget.
  const std::string ten =
      render(templater(), TemplateSource::Inline{loop_bomb(10, "{{{@root.big}}}")},
             Json{{"big", std::string(10 * 1024, 'y')}});
  EXPECT_EQ(ten.size(), 10u * 1024 * 1024);
}

TEST(Render, OutputIsNotTrimmedOrConverted) {
  // Leading blanks and the CRLF ending survive unchanged.
  EXPECT_EQ(render(templater(), TemplateSource::Inline{"  {{ env.app_name }}\r\n"}), "  demo\r\n");
}

TEST(Render, ExtraValueMergesOverTheBaseInPlace) {
  const Json extra = Json::parse(R"({"command": {"name": "hello", "content": "c"}, "zzz": 1})");
  // Keys that exist in the base, such as command, keep their position and take the extra's value;
  // new keys such as zzz go at the end. The base also carries the placeholder skill.name.
  EXPECT_EQ(render(templater(), TemplateSource::Inline{"{{json this}}"}, extra),
            R"({"dir":{"workspace":"/work/it's","application":"/work/it's/.fennowick"},)"
            R"("env":{"app_name":"demo"},"command":{"name":"hello","content":"c"},)"
            R"("skill":{"name":"{{ skill.name }}"},"zzz":1})");
}

TEST(Render, NonObjectExtraReplacesTheContext) {
  // A string as the extra value becomes the whole context, so dir.workspace renders empty and this
  // renders the string.
  EXPECT_EQ(
      render(templater(), TemplateSource::Inline{"[{{ dir.workspace }}{{ this }}]"}, Json("text")),
      "[text]");
}

TEST(Render, TheBaseContextIsNotChanged) {
  // The snapshot is compared as a dump after a render with an extra value.
  const Json before = templater().context();
  render(templater(), TemplateSource::Inline{"{{ command.name }}"},
         Json::parse(R"({"command": {"name": "x"}})"));
  EXPECT_EQ(templater().context().dump(), before.dump());
}

TEST(Render, FailuresCarryOnlyTheEngineMessage) {
  // Neither an unknown name nor a helper error adds context; the chain holds only the engine's
  // message.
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
  // The same source object is reused, so a cached compile must not keep the first context.
  EXPECT_EQ(render(templater(), source, Json::parse(R"({"command": {"name": "a"}})")), "<a>");
  EXPECT_EQ(render(templater(), source, Json::parse(R"({"command": {"name": "b"}})")), "<b>");
  // Without an extra value, the base's placeholder for command.name comes out literally.
  EXPECT_EQ(render(templater(), source), "<{{ command.name }}>");
  const auto first =
      test::error_chain_of([] { render(templater(), TemplateSource::Inline{"{{#each x}}"}); });
  const auto again =
      test::error_chain_of([] { render(templater(), TemplateSource::Inline{"{{#each x}}"}); });
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NE(first[0].find("Parse error"), std::string::npos) << first[0];
  // A text that fails to parse gives the same message on the second attempt.
  EXPECT_EQ(again, first);
}

// A context made once renders what the extra value would render each time.
TEST(FullContext, RendersAsTheExtraValueDoes) {
  const std::string text = "{{json this}}|{{ command.name }}";
  // Covers no extra value, an empty object, an object overriding env, a string, and an array.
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
  // Target paths are neither trimmed nor normalised, so a leading blank and a/../b stay.
  EXPECT_EQ(target_path(" "), std::filesystem::path(" "));
  EXPECT_EQ(target_path(" a/../b "), std::filesystem::path(" a/../b "));
}

TEST(RenderTargetPath, PlaceholderSurvivesWithoutItemName) {
  const std::string target = "{{ dir.workspace }}/out/{{ command.name }}.md";
  // Without an item, the base's placeholder for command.name is inserted, leaving a literal
  // placeholder in the path for a later per-item rendering.
  EXPECT_EQ(target_path(target).string(), "/work/it's/out/{{ command.name }}.md");
  EXPECT_EQ(target_path(target, Json::parse(R"({"command": {"name": "review"}})")).string(),
            "/work/it's/out/review.md");
  EXPECT_EQ(target_path("{{{ dir.workspace }}}").string(), "/work/it's");
}

// A path is not HTML: the item's name and the workspace land as they are.
TEST(RenderTargetPath, ItemNameIsNotHtmlEscaped) {
  // Characters that HTML escaping would change appear in the path as given.
  EXPECT_EQ(target_path("skills/{{ skill.name }}/SKILL.md",
                        Json::parse(R"({"skill": {"name": "a=b&<it's>"}})"))
                .string(),
            "skills/a=b&<it's>/SKILL.md");
}

TEST(RenderTargetPath, ParseErrorGetsTheContext) {
  const auto direct =
      test::error_chain_of([] { render(templater(), TemplateSource::Inline{"{{#if x}}"}); });
  const auto target = test::error_chain_of([] { target_path("{{#if x}}"); });
  ASSERT_EQ(direct.size(), 1u);
  EXPECT_NE(direct[0].find("Parse error"), std::string::npos) << direct[0];
  // Only the target path adds "unable to render target path" ahead of the engine's parse message.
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
  // make_templater loads the configuration from the .fennowick directory under the given root.
  const Templater shared = variables::make_templater({root, root / ".fennowick"}, {});
  const toml::table config = toml::parse(render(shared, TemplateSource::Name{"config.toml"}));
  const auto target = config["providers"]["demo"]["command"]["target"].value<std::string>();
  ASSERT_TRUE(target.has_value());
  // The expected path uses the generic UTF-8 form, so the test compares the same text on every
  // platform.
  const std::string plain_root = utils::path::generic_utf8(root);
  EXPECT_EQ(*target, plain_root + "/out/{{ command.name }}.md");
  EXPECT_EQ(render_target_path(shared, *target,
                               full_context(shared, Json::parse(R"({"command": {"name": "r"}})"))),
            std::filesystem::path(plain_root + "/out/r.md"));
  // With no local configuration file, that name still renders, producing an empty text.
  EXPECT_EQ(render(shared, TemplateSource::Name{"local.config.toml"}), "");
}

// The loader renders the configuration files under the same budget; they still see each
// other as partials.
TEST(RenderConfiguration, HasTheOutputBudgetAndSeesTheOtherFile) {
  test::TempDir dir;
  const auto root = dir.mkdir("ws");
  // config.toml is a loop bomb, and local.config.toml includes it as a partial.
  dir.write("ws/.fennowick/config.toml", loop_bomb(26, "x = 1\n"));
  dir.write("ws/.fennowick/local.config.toml", "[variables]\nfrom = '{{> config.toml}}'");
  const Templater shared = variables::make_templater({root, root / ".fennowick"}, {});
  // Both names fail under the budget, and each error names the template that was asked for.
  for (const std::string name : {"config.toml", "local.config.toml"}) {
    EXPECT_EQ(test::error_chain_of([&] { render(shared, TemplateSource::Name{name}); }),
              (std::vector<std::string>{"Render error in template \"" + name +
                                        "\": template output exceeds 64 MiB"}));
  }
}

}  // namespace
}  // namespace fennowick::templates::renderer
