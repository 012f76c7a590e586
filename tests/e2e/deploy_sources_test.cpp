// `fennowick deploy` never changes a source, whatever links the user laid out: linked skill
// folders, a linked ignore file, provider folders that are links into `.fennowick`, targets
// that render onto their own source; and the link walk of a skill's folder with links in it.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/links.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "utils/fs.hpp"

namespace fennowick::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr const char* SKILL = "---\nname: pdf\ndescription: d\n---\nUse it";
constexpr const char* COMMAND = "---\nname: review\ndescription: Review\n---\nHello {{var.who}}";

// A workspace with commands, skills and the ignore file for the provider alpha; skills and the
// ignore file have templates, so that switching them to template mode renders them.
struct Workspace {
  TempDir dir;
  fs::path root = dir.path();
  fs::path app = root / ".fennowick";
  std::string who = "Ann";

  Workspace() {
    dir.write("tpl/command.hbs", "# {{command.name}}\n{{{command.content}}}\n");
    dir.write("tpl/skill.hbs", "rendered {{skill.name}}");
    dir.write("tpl/ignore.hbs", "rendered ignore");
    dir.write("tpl/instruction.hbs", "{{{instruction.content}}}");
    dir.write(".fennowick/commands/review.md", COMMAND);
    dir.write(".fennowick/skills/pdf/SKILL.md", SKILL);
    dir.write(".fennowick/skills/pdf/scripts/run.sh", "echo");
    dir.write(".fennowick/INSTRUCTIONS.md", "Be kind, {{var.who}}.");
    dir.write(".fennowick/.agentignore", "secret.txt\n");
    write_config("");
  }

  // The providers' targets may be replaced, `extra` is appended.
  void write_config(const std::string& extra,
                    const std::string& skills_target =
                        "{{dir.workspace}}/.alpha/skills/{{skill.name}}/"
                        "SKILL.md",
                    const std::string& ignore_target = "{{dir.workspace}}/.alphaignore") {
    const std::string tpl = (root / "tpl").string();
    dir.write(".fennowick/config.toml",
              "features = ['command', 'skill', 'instruction', 'agent-ignore']\n"
              "targets = ['alpha']\n[variables]\nwho = '" +
                  who +
                  "'\n"
                  "[providers.alpha.commands]\ntemplate = '" +
                  tpl +
                  "/command.hbs'\n"
                  "target = '{{dir.workspace}}/.alpha/commands/{{command.name}}.md'\n"
                  "[providers.alpha.skills]\ntemplate = '" +
                  tpl + "/skill.hbs'\ntarget = '" + skills_target +
                  "'\n"
                  "[providers.alpha.instructions]\ntemplate = '" +
                  tpl +
                  "/instruction.hbs'\n"
                  "target = '{{dir.workspace}}/AGENTS.md'\n"
                  "[providers.alpha.ignore]\ntemplate = '" +
                  tpl + "/ignore.hbs'\ntarget = '" + ignore_target + "'\n" + extra);
  }

  RunResult deploy(std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"deploy", "--offline"});
    return run_fennowick(args, {.cwd = root,
                                .env = {{"XDG_CONFIG_HOME", (root / "user-config").string()},
                                        {"FENNOWICK_CI", "1"}}});
  }

  // Moves the source at `relative` to `elsewhere` and leaves a link to it in its place.
  void move_and_link(const std::string& relative, const std::string& elsewhere) {
    fs::create_directories((root / elsewhere).parent_path());
    fs::rename(app / relative, root / elsewhere);
    test::make_link(root / elsewhere, app / relative);
  }

  std::string read(const std::string& relative) const { return read_file(root / relative); }
};

class DeploySources : public testing::Test, public Workspace {};

// A link-mode deploy, then the same item switched to template mode: the old link gives way to
// a file and the source behind the user's links keeps its text.
TEST_F(DeploySources, TemplateModeAfterLinkModeNeverWritesThroughTheUsersLinks) {
  struct Case {
    const char* name;
    std::function<void(Workspace&)> lay_out;
    const char* config;
    const char* target;
    const char* rendered;
    const char* source;
    const char* source_text;
  };
  const std::vector<Case> cases = {
      {"linked skills folder", [](Workspace& t) { t.move_and_link("skills", "lib/skills"); },
       "[feature-maps.skill]\nmode = 'template'\n", ".alpha/skills/pdf/SKILL.md", "rendered pdf",
       "lib/skills/pdf/SKILL.md", SKILL},
      {"one linked skill", [](Workspace& t) { t.move_and_link("skills/pdf", "lib/pdf"); },
       "[feature-maps.skill]\nmode = 'template'\n", ".alpha/skills/pdf/SKILL.md", "rendered pdf",
       "lib/pdf/SKILL.md", SKILL},
      {"one skill linked by a relative link",
       [](Workspace& t) {
         fs::create_directories(t.root / "lib");
         fs::rename(t.app / "skills/pdf", t.root / "lib/pdf");
         test::make_link("../../lib/pdf", t.app / "skills/pdf");
       },
       "[feature-maps.skill]\nmode = 'template'\n", ".alpha/skills/pdf/SKILL.md", "rendered pdf",
       "lib/pdf/SKILL.md", SKILL},
      {"mode-override", [](Workspace& t) { t.move_and_link("skills", "lib/skills"); },
       "[feature-maps.skill]\nmode-override = { pdf = 'template' }\n", ".alpha/skills/pdf/SKILL.md",
       "rendered pdf", "lib/skills/pdf/SKILL.md", SKILL},
      {"linked ignore file",
       [](Workspace& t) { t.move_and_link(".agentignore", "lib/agentignore"); },
       "[feature-maps.agent-ignore]\nmode = 'template'\n", ".alphaignore", "rendered ignore",
       "lib/agentignore", "secret.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace t;
    c.lay_out(t);
    const RunResult linked = t.deploy();
    ASSERT_EQ(linked.status, 0) << linked.err;
    ASSERT_TRUE(utils::fs::is_link(t.root / c.target));
    t.write_config(c.config);
    const RunResult rendered = t.deploy();
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    EXPECT_FALSE(utils::fs::is_link(t.root / c.target));
    EXPECT_EQ(t.read(c.target), c.rendered);
    EXPECT_EQ(t.read(c.source), c.source_text);
  }
}

// A provider folder that is a link into the sources: the command would be written over its
// own source, so the unit fails naming both paths, and the source keeps its text.
TEST_F(DeploySources, AProviderFolderLinkedIntoTheSourcesFailsTheUnit) {
  fs::create_directories(root / ".alpha");
  test::make_link("../.fennowick/commands", root / ".alpha/commands");
  const RunResult result = deploy();
  EXPECT_NE(result.status, 0);
  EXPECT_THAT(result.err,
              HasSubstr((root / ".alpha/commands/review.md").string() + " leads to the source " +
                        (app / "commands/review.md").string()));
  EXPECT_EQ(read(".fennowick/commands/review.md"), COMMAND);
  fs::remove(root / ".alpha/commands");
  EXPECT_EQ(deploy().status, 0);
}

// A deployed target that the user replaced by a link into the sources holding the same bytes,
// at the file or at its folder: left alone while it looks unchanged, refused once a variable
// change would write it.
TEST_F(DeploySources, ATargetLinkedIntoTheSourcesIsRefusedOnceItWouldChange) {
  struct Case {
    const char* name;
    const char* linked;
    const char* into;
  };
  const std::vector<Case> cases = {
      {"link at the file", ".alpha/commands/review.md", "kept/review.md"},
      {"link at its folder", ".alpha/commands", "kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace t;
    ASSERT_EQ(t.deploy().status, 0);
    const std::string deployed = t.read(".alpha/commands/review.md");
    t.dir.write(".fennowick/kept/review.md", deployed);
    fs::remove_all(t.root / c.linked);
    test::make_link(t.app / c.into, t.root / c.linked);
    const RunResult unchanged = t.deploy();
    ASSERT_EQ(unchanged.status, 0) << unchanged.err;
    // The command and the instruction stay; the links of link mode are made again.
    EXPECT_EQ(unchanged.out, "3 written, 2 skipped\n");
    t.who = "Bob";
    t.write_config("");
    const RunResult changed = t.deploy();
    EXPECT_NE(changed.status, 0);
    EXPECT_THAT(changed.err,
                HasSubstr((t.root / ".alpha/commands/review.md").string() +
                          " leads to the source " + (t.app / "kept/review.md").string()));
    EXPECT_EQ(t.read(".fennowick/kept/review.md"), deployed);
    EXPECT_TRUE(utils::fs::is_link(t.root / c.linked));
  }
}

// Link mode whose link path renders onto the source it would point to: refused before the
// source is removed.
TEST_F(DeploySources, ALinkOntoItsOwnSourceIsRefused) {
  struct Case {
    const char* name;
    std::string skills_target;
    std::string ignore_target;
    const char* source;
    const char* text;
  };
  const std::string skills = "{{dir.workspace}}/.alpha/skills/{{skill.name}}/SKILL.md";
  const std::vector<Case> cases = {
      {"skill", "{{dir.application}}/skills/{{skill.name}}/SKILL.md", "{{dir.workspace}}/.x",
       ".fennowick/skills/pdf/SKILL.md", SKILL},
      {"ignore file", skills, "{{dir.application}}/.agentignore", ".fennowick/.agentignore",
       "secret.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_config("", c.skills_target, c.ignore_target);
    const RunResult result = deploy();
    EXPECT_NE(result.status, 0);
    EXPECT_THAT(result.err, HasSubstr(" leads to the source " + (root / c.source).string()));
    EXPECT_FALSE(utils::fs::is_link(root / c.source));
    EXPECT_EQ(read(c.source), c.text);
  }
}

// The user's own link in place of a deployed file is an edit like any other.
TEST_F(DeploySources, AUsersLinkAtATemplateTargetIsAnEditedFile) {
  ASSERT_EQ(deploy().status, 0);
  const fs::path target = root / ".alpha/commands/review.md";
  fs::remove(target);
  test::make_link(app / "commands/review.md", target);
  const RunResult again = deploy();
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.err,
              HasSubstr("Target file " + target.string() + " was manually edited; skipping"));
  EXPECT_TRUE(utils::fs::is_link(target));
  EXPECT_EQ(read(".fennowick/commands/review.md"), COMMAND);
}

TEST_F(DeploySources, ALinkedSkillDocumentIsLinkedOnce) {
  move_and_link("skills/pdf/SKILL.md", "shared/SKILL.md");
  const RunResult plan = deploy({"--dry-run"});
  ASSERT_EQ(plan.status, 0) << plan.err;
  const std::string line = "  [@] " + (root / ".alpha/skills/pdf/SKILL.md").string();
  const std::size_t first = plan.out.find(line);
  ASSERT_NE(first, std::string::npos) << plan.out;
  EXPECT_EQ(plan.out.find(line, first + 1), std::string::npos) << plan.out;
  // The command, the instruction, the ignore link, SKILL.md and scripts/run.sh.
  EXPECT_EQ(deploy().out, "5 written, 0 skipped\n");
}

// Links back into the skill's folder (itself, a folder above it) are linked as they are.
TEST_F(DeploySources, ALinkBackIntoTheSkillFolderIsLinkedNotWalked) {
  test::make_link(".", app / "skills/pdf/self");
  test::make_link("..", app / "skills/pdf/scripts/up");
  const RunResult result = deploy();
  ASSERT_EQ(result.status, 0) << result.err;
  const fs::path out = root / ".alpha/skills/pdf";
  EXPECT_TRUE(utils::fs::is_link(out / "self"));
  EXPECT_TRUE(utils::fs::is_link(out / "scripts/up"));
  EXPECT_TRUE(utils::fs::is_link(out / "scripts/run.sh"));
  std::size_t entries = 0;
  for (auto it = fs::recursive_directory_iterator(out); it != fs::recursive_directory_iterator();
       ++it)
    ++entries;
  // SKILL.md, self, scripts, scripts/run.sh, scripts/up.
  EXPECT_EQ(entries, 5U);
}

TEST_F(DeploySources, AReadOnlyTargetIsNotReplaced) {
  ASSERT_EQ(deploy().status, 0);
  const fs::path target = root / "AGENTS.md";
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  who = "Bob";
  write_config("");
  const RunResult result = deploy();
  EXPECT_NE(result.status, 0);
  EXPECT_THAT(result.err, HasSubstr("failed to write file in " + target.string()));
  EXPECT_THAT(result.err, HasSubstr("Permission denied"));
  EXPECT_EQ(read("AGENTS.md"), "Be kind, Ann.");
}

}  // namespace
}  // namespace fennowick::test
