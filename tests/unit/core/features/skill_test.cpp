/*
 * Covers the skill feature: parse_skill_markdown reads front matter and body into a Skill,
 * metadata_to_json and template_context build JSON from it, skill_to_markdown writes it back, and
 * load_skills reads one SKILL.md from each subfolder of a skills folder. full_skill sets every
 * optional key so that key order and types can all be checked at once. The load tests pin which
 * folders are skipped with a warning, which name mismatches only warn, and which faults stop the
 * whole load.
 */
#include "core/features/skill.hpp"

#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/captured_log.hpp"
#include "support/errors.hpp"
#include "support/links.hpp"
#include "support/wine.hpp"
#include "unit/core/features/workspace.hpp"

namespace fennowick::core::features::skill {
namespace {

using test::error_chain_of;
using Strings = std::vector<std::string>;
using StringMap = std::map<std::string, std::string>;

// The name is spliced in unquoted, so a caller can pass YAML such as a quoted string to set an
// exact name.
std::string skill_file(const std::string& name) {
  return "---\nname: " + name + "\ndescription: d\n---\nBody of " + name;
}

Skill full_skill() {
  Skill skill{{"pdf", "Work with PDF files"}, "Use the tools.\n\n## Steps"};
  skill.metadata.license = "MIT";
  skill.metadata.compatibility = "any";
  // std::map keeps these keys sorted, a before b, whatever order they are written in here.
  skill.metadata.metadata = StringMap{{"b", "2"}, {"a", "true"}};
  skill.metadata.allowed_tools = "Read, Grep";
  skill.metadata.disable_model_invocation = false;
  skill.metadata.user_invocable = true;
  skill.metadata.paths = Strings{"docs/**", "*.pdf"};
  return skill;
}

TEST(SkillParse, EveryKeyWithItsType) {
  // Hyphenated YAML keys fill the matching fields, quoted values stay strings, and unknown keys
  // are ignored. The blank line after the fence and one final line feed of the body are dropped.
  const Skill skill = parse_skill_markdown(
      "---\nname: pdf\ndescription: Work with PDF files\nlicense: MIT\ncompatibility: any\n"
      "metadata:\n  b: '2'\n  a: 'true'\nallowed-tools: Read, Grep\n"
      "disable-model-invocation: false\nuser-invocable: true\npaths: [docs/**, '*.pdf']\n"
      "unknown: [1]\n---\n\nUse the tools.\n\n## Steps\n");
  EXPECT_EQ(skill, full_skill());
}

TEST(SkillParse, NullIsAbsentAndEmptyCollectionsStay) {
  // license ~ and a null flag read as absent, while empty metadata and paths stay present and are
  // written to JSON as {} and [].
  const Skill skill = parse_skill_markdown(
      "---\nname: s\ndescription: d\nlicense: ~\ndisable-model-invocation: null\nmetadata: {}\n"
      "paths: []\n---\n");
  SkillMetadata expected{"s", "d"};
  expected.metadata = StringMap{};
  expected.paths = Strings{};
  EXPECT_EQ(skill.metadata, expected);
  EXPECT_EQ(metadata_to_json(skill.metadata).dump(),
            R"({"name":"s","description":"d","metadata":{},"paths":[]})");
}

TEST(SkillParse, FrontMatterThatDoesNotFitFails) {
  struct Case {
    const char* front_matter;
    const char* cause;
  };
  // The flags need real YAML booleans: a quoted 'true' is a string, and yes is also read as a
  // string, so both are rejected. Each cause names the hyphenated key.
  const Case cases[] = {
      {"name: s\ndescription: d\ndisable-model-invocation: 'true'",
       "disable-model-invocation: invalid type: string \"true\", expected a boolean"},
      {"name: s\ndescription: d\nuser-invocable: yes",
       "user-invocable: invalid type: string \"yes\", expected a boolean"},
      {"name: true\ndescription: d", "name: invalid type: boolean `true`, expected a string"},
      {"name: s", "missing field `description`"},
      {"name: s\ndescription: d\nlicense: 5",
       "license: invalid type: integer `5`, expected a string"},
      {"name: s\ndescription: d\nallowed-tools: [Read]",
       "allowed-tools: invalid type: sequence, expected a string"},
      {"name: s\ndescription: d\nmetadata: [a]",
       "metadata: invalid type: sequence, expected a map"},
      {"name: s\ndescription: d\nmetadata:\n  k: 1.5",
       "metadata: invalid type: floating point `1.5`, expected a string"},
      {"name: s\ndescription: d\npaths: [1]",
       "paths: invalid type: integer `1`, expected a string"},
      {"just text", "invalid type: string \"just text\", expected struct SkillMetadata"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("---\n") + c.front_matter + "\n---\nbody";
    EXPECT_EQ(error_chain_of([&] { parse_skill_markdown(text); }),
              (Strings{"failed to parse skill markdown", c.cause}))
        << c.front_matter;
  }
  // For a syntax error only the outer message is pinned; text without front matter gets the
  // metadata message alone, with no cause.
  EXPECT_EQ(error_chain_of([] { parse_skill_markdown("---\na: [\n---\n"); }).at(0),
            "failed to parse skill markdown");
  EXPECT_EQ(error_chain_of([] { parse_skill_markdown("# no front matter\n"); }),
            Strings{"failed to parse skill markdown metadata"});
}

TEST(SkillJson, MetadataObjectOrdersKeysAndMetadataMap) {
  // Keys follow the field order under their hyphenated spellings, and absent optionals are
  // omitted, as the minimal skill shows.
  EXPECT_EQ(
      metadata_to_json(full_skill().metadata).dump(),
      R"({"name":"pdf","description":"Work with PDF files","license":"MIT",)"
      R"("compatibility":"any","metadata":{"a":"true","b":"2"},"allowed-tools":"Read, Grep",)"
      R"("disable-model-invocation":false,"user-invocable":true,"paths":["docs/**","*.pdf"]})");
  const Skill minimal{{"s", "d"}, "text"};
  EXPECT_EQ(metadata_to_json(minimal.metadata).dump(), R"({"name":"s","description":"d"})");
  EXPECT_EQ(template_context(minimal).dump(),
            R"({"skill":{"name":"s","description":"d","content":"text"}})");
}

TEST(SkillMarkdown, WritesKeysInOrderWithMetadataSorted) {
  // With no optionals the header holds only name and description, and a blank line separates the
  // fence from the body. Metadata written as b then a comes out as a then b.
  EXPECT_EQ(skill_to_markdown(Skill{{"s", "d"}, "text"}),
            "---\nname: s\ndescription: d\n---\n\ntext");
  EXPECT_EQ(skill_to_markdown(parse_skill_markdown(
                "---\nname: s\ndescription: d\nmetadata:\n  b: x\n  a: z\n---\n")),
            "---\nname: s\ndescription: d\nmetadata:\n  a: z\n  b: x\n---\n\n");
}

TEST(SkillMarkdown, InvalidTextFailsToSerialize) {
  // A description byte that is not valid UTF-8 makes the YAML writer fail, and the outer message
  // reports it.
  EXPECT_EQ(error_chain_of([] {
              skill_to_markdown(Skill{{"s", "\xff"}, ""});
            }).at(0),
            "failed to serialize skill metadata to YAML");
}

TEST(SkillMarkdown, RoundTrip) {
  // Values YAML would read as a boolean, a number, a null or a key, and a body that opens with a
  // fence, must all come back as the same strings.
  Skill quoted{{"yes", "1.5"}, "---\n{{skill.name}}"};
  quoted.metadata.metadata = StringMap{{"null", "~"}, {"key: x", ""}};
  quoted.metadata.allowed_tools = "*";
  quoted.metadata.paths = Strings{};
  for (const Skill& skill : {full_skill(), Skill{{"s", "d"}, ""}, quoted}) {
    EXPECT_EQ(parse_skill_markdown(skill_to_markdown(skill)), skill) << skill_to_markdown(skill);
  }
}

// Loads the skills of `workspace`; returns the sorted skill names and the sorted warnings.
std::pair<Strings, Strings> load_with_warnings(const test::Workspace& workspace) {
  Strings names;
  Strings warnings = test::warnings_of([&] {
    for (const Skill& skill : load_skills(workspace.app() / "skills"))
      names.push_back(skill.metadata.name);
  });
  std::sort(names.begin(), names.end());
  std::sort(warnings.begin(), warnings.end());
  return {names, warnings};
}

// Folders without a SKILL.md file, including one where SKILL.md is itself a folder, are skipped
// with a warning. The loose README.md is not loaded as a skill. A folder whose name differs from
// the declared name still loads, with a warning, and the link to review loads it a second time.
TEST(SkillLoad, SkipsWithWarningsAndLoadsMismatchedNames) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  test::Workspace workspace;
  workspace.write("skills/review/SKILL.md", skill_file("review"));
  workspace.write("skills/review/helper.py", "print()");
  workspace.write("skills/pdf-tools/SKILL.md", skill_file("pdf"));
  workspace.write("skills/README.md", skill_file("readme"));
  workspace.mkdir("skills/empty");
  workspace.mkdir("skills/nested/SKILL.md");
  test::make_link(workspace.app() / "skills" / "review", workspace.app() / "skills" / "linked");
  const std::string skills = (workspace.app() / "skills").string();
  const auto loaded = load_with_warnings(workspace);
  EXPECT_EQ(loaded.first, (Strings{"pdf", "review", "review"}));
  EXPECT_EQ(loaded.second, (Strings{
                               "Skill directory '" + skills + "/empty' has no SKILL.md, skipping",
                               "Skill directory '" + skills + "/nested' has no SKILL.md, skipping",
                               "Skill directory name 'linked' does not match name 'review' in "
                               "SKILL.md (path: " +
                                   skills + "/linked/SKILL.md)",
                               "Skill directory name 'pdf-tools' does not match name 'pdf' in "
                               "SKILL.md (path: " +
                                   skills + "/pdf-tools/SKILL.md)",
                           }));
}

TEST(SkillLoad, NamesThatAreNoPlainPathComponentAreSkipped) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names hold no control characters and no backslashes";
#endif
  test::Workspace workspace;
  workspace.write("skills/good/SKILL.md", skill_file("good"));
  workspace.write("skills/up/SKILL.md", skill_file("../../outside"));
  workspace.write("skills/dot/SKILL.md", skill_file("'.'"));
  workspace.write("skills/lf/SKILL.md", skill_file("\"x\\n*\\n!keep\""));
  // Folder names are checked too. These two are skipped before their SKILL.md is read, so their
  // warnings name the folder rather than the file.
  workspace.write("skills/a\x1b[2J/SKILL.md", skill_file("fine"));
  workspace.write("skills/back\\slash/SKILL.md", skill_file("other"));
  const std::string skills = (workspace.app() / "skills").string();
  const auto loaded = load_with_warnings(workspace);
  EXPECT_EQ(loaded.first, Strings{"good"});
  // Warnings escape control characters for display and give the reason: a control character, a
  // backslash or a slash, or the name '.'.
  EXPECT_EQ(loaded.second,
            (Strings{
                "Skipping " + skills +
                    "/a\\e[2J: the skill directory name 'a\\e[2J' cannot be used in a path (it "
                    "holds a control character)",
                "Skipping " + skills +
                    "/back\\slash: the skill directory name 'back\\slash' cannot be used in a "
                    "path (it holds \"\\\")",
                "Skipping " + skills +
                    "/dot/SKILL.md: the skill name '.' cannot be used in a path (it is \".\")",
                "Skipping " + skills +
                    "/lf/SKILL.md: the skill name 'x\\n*\\n!keep' cannot be used in a path (it "
                    "holds a control character)",
                "Skipping " + skills +
                    "/up/SKILL.md: the skill name '../../outside' cannot be used in a path (it "
                    "holds \"/\")",
            }));
}

TEST(SkillLoad, OneBadSkillFailsTheWholeLoad) {
  struct Case {
    const char* content;
    Strings chain;
  };
  // A bad SKILL.md in folder b, beside a good folder a, stops the whole load; a read error's outer
  // message names SKILL.md.
  const Case cases[] = {
      {"# no front matter", {"failed to parse skill markdown metadata"}},
      {"---\nname: b\n---\n", {"failed to parse skill markdown", "missing field `description`"}},
      {"\xff", {"failed to read skill SKILL.md", "stream did not contain valid UTF-8"}},
  };
  for (const Case& c : cases) {
    test::Workspace workspace;
    workspace.write("skills/a/SKILL.md", skill_file("a"));
    workspace.write("skills/b/SKILL.md", c.content);
    EXPECT_EQ(error_chain_of([&] { load_skills(workspace.app() / "skills"); }), c.chain);
  }
}

TEST(SkillLoad, SkillsThatIsAFileIsTheListingError) {
  test::Workspace workspace;
  // A file where the skills folder should be is reported as the system's message alone.
  workspace.write("skills", "not a directory");
  EXPECT_EQ(error_chain_of([&] { load_skills(workspace.app() / "skills"); }),
            Strings{"Not a directory"});
}

}  // namespace
}  // namespace fennowick::core::features::skill
