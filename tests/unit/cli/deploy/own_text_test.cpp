// An item's own text, written once per job and read back after each rendering: whatever the
// rendering did to the front matter or the body, the reading must be the kind's own reader's.
#include "cli/deploy/own_text.hpp"

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/deploy/kinds.hpp"
#include "support/errors.hpp"
#include "templates/helpers.hpp"
#include "templates/renderer.hpp"
#include "templates/variables.hpp"

namespace fennowick::cli::deploy {
namespace {

using core::features::command::SlashCommand;
using core::features::skill::Skill;

// The search resumes after the inserted text, so a replacement that contains from is not replaced
// again.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// render stands for what a provider's variables could do to the whole own text, front matter and
// body alike.
struct Case {
  const char* name;
  std::string description;
  std::string content;
  std::function<std::string(const std::string&)> render;
};

// The renderings a provider's variables can make of a command's own text.
const std::vector<Case>& cases() {
  // Each case aims at a spot where reading back could go wrong: variables in the body or in the
  // front matter, and a body line rendered into "---". Others cover CRLF with leading blank lines,
  // a body empty before or after rendering, a description holding "---", and front matter rendered
  // invalid. The last case drops the text's first four characters and puts a plain line first.
  static const std::vector<Case> table = {
      {"variable in the body", "d", "Hello {{var.who}}",
       [](const std::string& t) { return replace_all(t, "{{var.who}}", "Ann"); }},
      {"variable in the front matter", "for {{var.who}}", "body",
       [](const std::string& t) { return replace_all(t, "{{var.who}}", "Ann"); }},
      {"body rendered to a front matter marker", "d", "x\n{{var.line}}\ny",
       [](const std::string& t) { return replace_all(t, "{{var.line}}", "---"); }},
      {"CRLF and leading empty lines in the body", "d", "\n\n{{v}}\r\nsecond\r\n",
       [](const std::string& t) { return replace_all(t, "{{v}}", "first"); }},
      {"body rendered empty", "d", "{{v}}",
       [](const std::string& t) { return replace_all(t, "{{v}}", ""); }},
      {"empty body", "d", "", [](const std::string& t) { return t; }},
      {"front matter marker inside the description", "a\n---\nb", "body",
       [](const std::string& t) { return t; }},
      {"front matter rendered invalid", "{{v}}", "body",
       [](const std::string& t) { return replace_all(t, "{{v}}", "\"unclosed"); }},
      {"front matter rendered away", "d", "body",
       [](const std::string& t) { return "no front matter\n" + t.substr(4); }},
  };
  return table;
}

// For every case, read_back must act exactly as parse_command_markdown on the rendered text: the
// same error chain when parsing fails, and the same command when it succeeds.
TEST(OwnTexts, CommandReadBackIsTheReadersReading) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const SlashCommand item{{"review", c.description, "code", std::vector<std::string>{"a"}},
                            c.content};
    const core::config::FeatureSettings settings;
    // Two providers deploy one item, and OwnTexts prepares one text per item, so text() hands both
    // the same string object.
    const std::vector<DeployItem<SlashCommand>> units = {
        {"alpha", std::nullopt, settings, item, "a.md"},
        {"beta", std::nullopt, settings, item, "b.md"}};
    OwnTexts<kinds::Command> own(units);
    const std::string& text = own.text(item);
    EXPECT_EQ(text, core::features::command::command_to_markdown(item));
    EXPECT_EQ(&own.text(item), &text) << "written once for both providers";
    const std::string rendered = c.render(text);
    const auto expected_error =
        test::error_chain_of([&] { core::features::command::parse_command_markdown(rendered); });
    const auto error = test::error_chain_of([&] { own.read_back(item, rendered); });
    EXPECT_EQ(error, expected_error);
    // The values are compared only when the reader accepts the rendered text. Otherwise the
    // matching error chains are the whole check.
    if (expected_error.empty()) {
      EXPECT_EQ(own.read_back(item, rendered),
                core::features::command::parse_command_markdown(rendered));
    }
  }
}

// Every metadata field is set, including the map, a false flag and the paths list, so a read-back
// that dropped or defaulted any of them would differ from parse_skill_markdown.
TEST(OwnTexts, SkillReadBackKeepsEveryMetadataField) {
  Skill item;
  item.metadata.name = "pdf";
  item.metadata.description = "Read PDFs";
  item.metadata.license = "MIT";
  item.metadata.metadata = std::map<std::string, std::string>{{"owner", "ann"}, {"version", "1"}};
  item.metadata.user_invocable = false;
  item.metadata.paths = std::vector<std::string>{"*.pdf"};
  item.content = "Use {{var.tool}}\n";
  const core::config::FeatureSettings settings;
  const std::vector<DeployItem<Skill>> units = {{"alpha", std::nullopt, settings, item, "a.md"}};
  OwnTexts<kinds::Skill> own(units);
  const std::string rendered = replace_all(own.text(item), "{{var.tool}}", "pdftotext");
  EXPECT_EQ(own.read_back(item, rendered), core::features::skill::parse_skill_markdown(rendered));
  // The content written as "Use {{var.tool}}\n" reads back without its trailing newline.
  EXPECT_EQ(own.read_back(item, rendered).content, "Use pdftotext");
}

// The compiled own text renders as the text itself would, and a text that does not compile
// still fails with the engine's message.
TEST(OwnTexts, SourceRendersAsTheText) {
  // The templater is built as for a deploy: helpers registered and a base context whose workspace
  // is /ws.
  hbs::Engine engine;
  templates::helpers::register_helpers(engine);
  const templates::variables::Templater templater(
      templates::variables::base_context("/ws", "/ws/.fennowick", Json::object()),
      std::move(engine));
  const Json var = Json::parse(R"({"var": {"who": "Ann"}})");
  const core::config::FeatureSettings settings;
  // The first text renders. The second has an unclosed #if block and must fail with the same
  // message whether given compiled or inline.
  for (const char* content : {"Hi {{var.who}} in {{dir.workspace}}", "{{#if var.who}}open"}) {
    SCOPED_TRACE(content);
    const SlashCommand item{{"c", "d", std::nullopt, std::nullopt}, content};
    const std::vector<DeployItem<SlashCommand>> units = {
        {"alpha", std::nullopt, settings, item, "a.md"}};
    OwnTexts<kinds::Command> own(units);
    const auto render = [&](const templates::renderer::TemplateSource& source) {
      return test::error_chain_of([&] { templates::renderer::render(templater, source, var); });
    };
    const templates::renderer::TemplateSource inline_text =
        templates::renderer::TemplateSource::Inline{own.text(item)};
    // The error chains are compared first, so the failing text is checked by its message. Outputs
    // are compared only when rendering succeeds.
    EXPECT_EQ(render(own.source(item)), render(inline_text));
    if (render(inline_text).empty()) {
      EXPECT_EQ(templates::renderer::render(templater, own.source(item), var),
                templates::renderer::render(templater, inline_text, var));
    }
  }
}

// The first use of an item prepares it; the job's threads may all ask at once.
TEST(OwnTexts, ThreadsShareOneText) {
  // Eight distinct commands, each listed under three providers, make 24 units. Four threads then
  // prepare and read them back at once.
  const core::config::FeatureSettings settings;
  std::vector<SlashCommand> items;
  for (int i = 0; i < 8; ++i)
    items.push_back({{"c" + std::to_string(i), "d", std::nullopt, std::nullopt}, "Hi {{v}}"});
  std::vector<DeployItem<SlashCommand>> units;
  for (const SlashCommand& item : items) {
    for (const char* provider : {"alpha", "beta", "gamma"})
      units.push_back({provider, std::nullopt, settings, item, "t.md"});
  }
  OwnTexts<kinds::Command> own(units);
  std::vector<std::thread> threads;
  // The outer vector is sized before any thread starts, and each thread writes only its own
  // read[t], so no vector is resized while another thread uses it.
  std::vector<std::vector<SlashCommand>> read(4);
  for (std::size_t t = 0; t < read.size(); ++t) {
    threads.emplace_back([&, t] {
      for (const auto& unit : units)
        read[t].push_back(own.read_back(unit.item, replace_all(own.text(unit.item), "{{v}}", "x")));
    });
  }
  for (auto& thread : threads)
    thread.join();
  // Each thread must get all 24 results in unit order, each with the unit's metadata unchanged and
  // content "Hi x".
  for (const auto& results : read) {
    ASSERT_EQ(results.size(), units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
      EXPECT_EQ(results[i].metadata, units[i].item.metadata);
      EXPECT_EQ(results[i].content, "Hi x");
    }
  }
}

}  // namespace
}  // namespace fennowick::cli::deploy
