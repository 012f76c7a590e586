/*
 * Covers the slash command feature: parsing Markdown with YAML front matter into a SlashCommand,
 * building JSON and a template context from it, writing it back to Markdown, and loading every
 * command in a folder. Parsing and writing are checked as a round trip, so any value the writer
 * quotes must come back unchanged. Error cases compare whole error chains from error_chain_of,
 * outermost message first. The load tests build throwaway folders through test::Workspace and
 * check which files count, which names are skipped with a warning, and which faults stop the whole
 * load.
 */
#include "core/features/command.hpp"

#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/captured_log.hpp"
#include "support/errors.hpp"
#include "support/links.hpp"
#include "support/wine.hpp"
#include "unit/core/features/workspace.hpp"

namespace fennowick::core::features::command {
namespace {

using test::error_chain_of;
using Strings = std::vector<std::string>;

// Builds a command with description d and no category or tags, the shape most parse cases expect.
SlashCommand command_of(std::string name, std::string content) {
  return SlashCommand{{std::move(name), "d", std::nullopt, std::nullopt}, std::move(content)};
}

TEST(CommandParse, FrontMatterAndBodyRules) {
  struct Case {
    const char* text;
    SlashCommand command;
  };
  // Rules traced here: spaces after a fence are allowed; blank lines after the closing fence are
  // dropped and CRLF becomes LF; a closing fence with nothing after it gives empty content; a null
  // category stays absent, an empty tags list stays present, and unknown keys are ignored; quoted
  // scalars stay strings; the body x\r\n\r\n ends as x\n.
  const Case cases[] = {
      {"---   \nname: review\ndescription: d\n---\nbody", command_of("review", "body")},
      {"---\nname: r\ndescription: d\n---\n\n\nline 1\r\nline 2\n",
       command_of("r", "line 1\nline 2")},
      {"---\nname: r\ndescription: d\n---  \n", command_of("r", "")},
      {"---\nname: r\ndescription: d\ncategory: null\ntags: []\nother: 1\n---\nx",
       SlashCommand{{"r", "d", std::nullopt, Strings{}}, "x"}},
      {"---\r\nname: 'true'\r\ndescription: \"12\"\r\ncategory: git\r\ntags: [a, b]\r\n---\r\n"
       "x\r\n\r\n",
       SlashCommand{{"true", "12", "git", Strings{"a", "b"}}, "x\n"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_command_markdown(c.text), c.command) << c.text;
}

TEST(CommandParse, TextWithoutFrontMatterFailsWithoutCause) {
  // Each text lacks something: an opening fence at the very start, a closing fence, or any front
  // matter between the fences other than blank lines. The chain then holds only the metadata
  // message, with no cause under it.
  for (const char* text : {"", "---", "# Title\n", " ---\nname: r\ndescription: d\n---\n",
                           "---\nname: r\ndescription: d\n", "---\n  \n\n---\nbody"}) {
    EXPECT_EQ(error_chain_of([&] { parse_command_markdown(text); }),
              Strings{"failed to parse markdown metadata"})
        << text;
  }
}

TEST(CommandParse, FrontMatterThatDoesNotFitFails) {
  struct Case {
    const char* front_matter;
    const char* cause;
  };
  // The cause puts the offending key before the message. Front matter that is not a mapping at all
  // has no key prefix and names the CommandMetadata struct instead.
  const Case cases[] = {
      {"name: 42\ndescription: d", "name: invalid type: integer `42`, expected a string"},
      {"name: r", "missing field `description`"},
      {"description: d", "missing field `name`"},
      {"name: r\ndescription: null", "description: invalid type: null, expected a string"},
      {"name: r\ndescription: d\ncategory: [a]",
       "category: invalid type: sequence, expected a string"},
      {"name: r\ndescription: d\ntags: a", "tags: invalid type: string \"a\", expected a sequence"},
      {"name: r\ndescription: d\ntags: [a, true]",
       "tags: invalid type: boolean `true`, expected a string"},
      {"- name", "invalid type: sequence, expected struct CommandMetadata"},
      {"null", "invalid type: null, expected struct CommandMetadata"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("---\n") + c.front_matter + "\n---\nbody";
    EXPECT_EQ(error_chain_of([&] { parse_command_markdown(text); }),
              (Strings{"failed to parse markdown", c.cause}))
        << c.front_matter;
  }
  // A YAML syntax error also gives a two-link chain, but only the outer message is pinned; the
  // cause text is left unchecked.
  const Strings chain = error_chain_of([] { parse_command_markdown("---\nname: [\n---\n"); });
  ASSERT_EQ(chain.size(), 2U);
  EXPECT_EQ(chain[0], "failed to parse markdown");
}

TEST(CommandJson, MetadataObjectAndContextKeyOrder) {
  // Keys come out as name, description, then category; absent optionals are left out rather than
  // written as null. In the template context, content is appended last inside the command object.
  const SlashCommand with_category{{"review", "Review code", "git", std::nullopt}, "Do it."};
  EXPECT_EQ(metadata_to_json(with_category.metadata).dump(),
            R"({"name":"review","description":"Review code","category":"git"})");
  EXPECT_EQ(
      template_context(with_category).dump(),
      R"({"command":{"name":"review","description":"Review code","category":"git","content":"Do it."}})");
  const SlashCommand with_tags{{"r", "d", std::nullopt, Strings{}}, ""};
  EXPECT_EQ(metadata_to_json(with_tags.metadata).dump(),
            R"({"name":"r","description":"d","tags":[]})");
}

TEST(CommandMarkdown, WritesFrontMatterThenBody) {
  // A blank line separates the closing fence from the body, and an empty tags list is written
  // inline as [].
  EXPECT_EQ(command_to_markdown({{"review", "Review code", std::nullopt, Strings{}}, "Body\n"}),
            "---\nname: review\ndescription: Review code\ntags: []\n---\n\nBody\n");
  // yes is quoted so it reads back as a string, while the plain x is left bare.
  EXPECT_EQ(command_to_markdown({{"r", "d", "c", Strings{"x", "yes"}}, ""}),
            "---\nname: r\ndescription: d\ncategory: c\ntags:\n  - x\n  - \"yes\"\n---\n\n");
}

TEST(CommandMarkdown, InvalidTextFailsToSerialize) {
  // A name byte that is not valid UTF-8 makes the YAML writer fail, and the outer message reports
  // it.
  EXPECT_EQ(error_chain_of([] { command_to_markdown(command_of("\xff", "")); }).at(0),
            "failed to serialize metadata to YAML");
}

TEST(CommandMarkdown, RoundTrip) {
  // These values look like YAML booleans, nulls, numbers, list items, keys, fences or templates,
  // so each must be quoted, or kept in the body, to come back unchanged.
  const SlashCommand commands[] = {
      command_of("review", "Check the diff.\n\nThen report."),
      command_of("review", ""),
      SlashCommand{{"true", "null", "123", Strings{"yes", "- item", "a: b", ""}}, "---\nnot yaml"},
      SlashCommand{{"multi\nline", " padded ", "#hash", Strings{}}, "{{var.name}} body"},
  };
  for (const SlashCommand& command : commands) {
    EXPECT_EQ(parse_command_markdown(command_to_markdown(command)), command)
        << command_to_markdown(command);
  }
}

// Sorting keeps the checks independent of the order in which the folder is listed.
Strings sorted_names(const std::vector<SlashCommand>& commands) {
  Strings names;
  for (const SlashCommand& command : commands)
    names.push_back(command.metadata.name);
  std::sort(names.begin(), names.end());
  return names;
}

// Every regular file counts whatever its extension, and a link to a file counts again. The nested
// folder and the broken link add nothing, and a repeated name is kept, so the load gives two each
// of notes and review.
TEST(CommandLoad, EveryRegularFileCounts) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  test::Workspace workspace;
  workspace.write("commands/review.md", "---\nname: review\ndescription: d\n---\nA");
  workspace.write("commands/notes.txt", "---\nname: notes\ndescription: d\n---\nB");
  workspace.write("commands/copy.md", "---\nname: review\ndescription: other\n---\nC");
  workspace.write("commands/nested/inner.md", "no front matter");
  test::make_link(workspace.app() / "commands" / "notes.txt",
                  workspace.app() / "commands" / "linked");
  test::make_link(workspace.app() / "missing", workspace.app() / "commands" / "broken");
  EXPECT_EQ(sorted_names(load_commands(workspace.app() / "commands")),
            (Strings{"notes", "notes", "review", "review"}));
}

TEST(CommandLoad, NamesThatAreNoPlainPathComponentAreSkipped) {
  test::Workspace workspace;
  workspace.write("commands/good.md", "---\nname: good\ndescription: d\n---\n");
  workspace.write("commands/up.md", "---\nname: ../../../outside/notes\ndescription: d\n---\n");
  workspace.write("commands/empty.md", "---\nname: ''\ndescription: d\n---\n");
  workspace.write("commands/title.md",
                  "---\nname: \"a\\e]0;PWNED\\a\\e[2J\"\ndescription: d\n---\n");
  // The folder as the warnings write it, with the system's separator after it.
  const std::string commands = (workspace.app() / "commands" / "").string();
  std::vector<SlashCommand> loaded;
  // warnings_of collects the warnings logged while the load runs; they are sorted so the check
  // does not depend on their order.
  auto warnings = test::warnings_of([&] { loaded = load_commands(workspace.app() / "commands"); });
  std::sort(warnings.begin(), warnings.end());
  EXPECT_EQ(sorted_names(loaded), Strings{"good"});
  // Each warning gives the file path, the name escaped for display, and the reason: empty, a
  // control character, or a slash. The other files still load.
  EXPECT_EQ(warnings,
            (Strings{
                "Skipping " + commands +
                    "empty.md: the command name '' cannot be used in a path (it is empty)",
                "Skipping " + commands +
                    "title.md: the command name 'a\\e]0;PWNED\\x07\\e[2J' cannot be used in a "
                    "path (it holds a control character)",
                "Skipping " + commands +
                    "up.md: the command name '../../../outside/notes' cannot be used in a path "
                    "(it holds \"/\")",
            }));
}

TEST(CommandLoad, OneBadFileFailsTheWholeLoad) {
  struct Case {
    const char* content;
    Strings chain;
  };
  // Each case puts one bad file beside a good one: no front matter, a wrongly typed name, or bytes
  // that are not UTF-8. The first such error stops the whole load rather than skipping the file,
  // and a name ending in ~ still counts as a command file.
  const Case cases[] = {
      {"", {"failed to parse markdown metadata"}},
      {"---\nname: 1\ndescription: d\n---\n",
       {"failed to parse markdown", "name: invalid type: integer `1`, expected a string"}},
      {"\xff\xfe", {"failed to read file", "stream did not contain valid UTF-8"}},
  };
  for (const Case& c : cases) {
    test::Workspace workspace;
    workspace.write("commands/good.md", "---\nname: good\ndescription: d\n---\n");
    workspace.write("commands/bad~", c.content);
    EXPECT_EQ(error_chain_of([&] { load_commands(workspace.app() / "commands"); }), c.chain);
  }
}

TEST(CommandLoad, MissingDirectoryIsTheListingError) {
  test::Workspace workspace;
  // When the folder is missing, the chain is the system's message alone, with no outer context
  // added.
  EXPECT_EQ(error_chain_of([&] { load_commands(workspace.app() / "commands"); }),
            Strings{"No such file or directory"});
}

}  // namespace
}  // namespace fennowick::core::features::command
