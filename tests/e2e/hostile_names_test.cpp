// Names and paths written by someone else (a shared repository, a crafted cache) through the
// built binary: an item whose name cannot be one path component is skipped with a warning and
// every other item deploys; nothing outside the workspace changes; control characters never
// reach the terminal raw.
#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/project_test.hpp"

namespace fennowick::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// A title change, a bell and a screen clear.
constexpr std::string_view RAW = "\x1b]0;PWNED\x07\x1b[2J";
constexpr std::string_view SHOWN = "\\e]0;PWNED\\x07\\e[2J";

std::string text(std::string_view view) {
  return std::string(view);
}

bool has_raw_control(const std::string& output) {
  return output.find('\x1b') != std::string::npos || output.find('\x07') != std::string::npos;
}

class HostileNames : public ProjectTest {
 protected:
  void SetUp() override {
    dir.write("outside/notes.md", "mine");
    dir.write("project/tpl/command.hbs", "# {{command.name}}\n{{{command.content}}}\n");
    dir.write("project/tpl/skill.hbs", "{{{skill.content}}}\n");
    dir.write("project/.fennowick/commands/good.md", "---\nname: good\ndescription: d\n---\nGo");
    dir.write("project/.fennowick/skills/fine/SKILL.md",
              "---\nname: fine\ndescription: d\n---\nUse");
    write_config("");
  }

  void write_config(const std::string& extra) const {
    const std::string tpl = (root / "tpl").string();
    dir.write("project/.fennowick/config.toml",
              "features = ['command', 'skill']\ntargets = ['alpha']\n"
              "[providers.alpha.commands]\ntemplate = '" +
                  tpl +
                  "/command.hbs'\n"
                  "target = '{{dir.workspace}}/.alpha/commands/{{command.name}}.md'\n"
                  "[providers.alpha.skills]\ntemplate = '" +
                  tpl +
                  "/skill.hbs'\n"
                  "target = '{{dir.workspace}}/.alpha/skills/{{skill.name}}/SKILL.md'\n" +
                  extra);
  }

  RunResult fennowick(const std::vector<std::string>& args) const {
    return run(args, {.env = {{"XDG_CONFIG_HOME", (root / "user-config").string()},
                              {"FENNOWICK_CI", "1"}}});
  }

  // Every file beside the workspace, with its content.
  std::map<fs::path, std::string> beside() const {
    std::map<fs::path, std::string> files;
    for (auto it = fs::recursive_directory_iterator(dir.path());
         it != fs::recursive_directory_iterator(); ++it) {
      if (it->path() == root) {
        it.disable_recursion_pending();
        continue;
      }
      files[it->path()] = it->is_regular_file() ? read_file(it->path()) : "";
    }
    return files;
  }
};

enum class Kind { command, linked_skill, rendered_skill, skill_folder };

struct HostileCase {
  const char* label;
  Kind kind;
  // The name as a YAML double-quoted scalar, or the folder name.
  std::string name;
  // How the warning shows it, and why it is refused.
  std::string shown;
  std::string reason;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.label;
}

std::vector<HostileCase> hostile_cases() {
  const std::vector<HostileCase> names = {
      {"climbs out", Kind::command, "../../../outside/notes", "../../../outside/notes",
       "it holds \"/\""},
      {"empty", Kind::command, "", "", "it is empty"},
      {"dot", Kind::command, ".", ".", "it is \".\""},
      {"dot dot", Kind::command, "..", "..", "it is \"..\""},
      {"backslash", Kind::command, "..\\\\outside", "..\\outside", "it holds \"\\\""},
      {"nul", Kind::command, "a\\0b", "a\\0b", "it holds NUL"},
      {"line feed", Kind::command, "x\\n*\\n!keep", "x\\n*\\n!keep",
       "it holds a control character"},
      {"control sequence", Kind::command, "a\\e]0;PWNED\\a\\e[2J", "a" + text(SHOWN),
       "it holds a control character"},
      {"too long", Kind::command, std::string(300, 'n'), std::string(300, 'n'),
       "it is longer than 255 bytes"},
  };
  std::vector<HostileCase> cases;
  for (const Kind kind : {Kind::command, Kind::linked_skill, Kind::rendered_skill}) {
    for (HostileCase c : names) {
      c.kind = kind;
      if (kind != Kind::command && c.name == "../../../outside/notes") {
        c.name = c.shown = "../../outside/notes";
      }
      cases.push_back(c);
    }
  }
  cases.push_back({"folder backslash", Kind::skill_folder, "a\\b", "a\\b", "it holds \"\\\""});
  cases.push_back(
      {"folder line feed", Kind::skill_folder, "x\n*", "x\\n*", "it holds a control character"});
  cases.push_back({"folder control sequence", Kind::skill_folder, "a" + text(RAW),
                   "a" + text(SHOWN), "it holds a control character"});
  return cases;
}

std::string front_matter(const std::string& yaml_name) {
  return "---\nname: \"" + yaml_name + "\"\ndescription: d\n---\nBody\n";
}

class HostileItem : public HostileNames, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileItem, IsSkippedWithAWarningAndTheRestDeploys) {
  const HostileCase& c = GetParam();
  if (c.kind == Kind::rendered_skill) write_config("[feature-maps.skill]\nmode = 'template'\n");
  std::string warning;
  switch (c.kind) {
    case Kind::command:
      dir.write("project/.fennowick/commands/evil.md", front_matter(c.name));
      warning = "Skipping " + (app / "commands/evil.md").string() + ": the command name '";
      break;
    case Kind::linked_skill:
    case Kind::rendered_skill:
      dir.write("project/.fennowick/skills/evil/SKILL.md", front_matter(c.name));
      dir.write("project/.fennowick/skills/evil/notes.txt", "extra");
      warning = "Skipping " + (app / "skills/evil/SKILL.md").string() + ": the skill name '";
      break;
    case Kind::skill_folder:
      dir.write("project/.fennowick/skills/" + c.name + "/SKILL.md", front_matter("other"));
      warning =
          "Skipping " + (app / "skills").string() + "/" + c.shown + ": the skill directory name '";
      break;
  }
  warning += c.shown + "' cannot be used in a path (" + c.reason + ")";
  const auto outside = beside();

  for (const auto& args : std::vector<std::vector<std::string>>{
           {"deploy", "--offline", "--dry-run"},
           {"deploy", "--offline", "--gitignore"},
           {c.kind == Kind::command ? "commands" : "skills", "ls"}}) {
    const RunResult result = fennowick(args);
    EXPECT_EQ(result.status, 0) << args[0] << "\n" << result.err;
    EXPECT_THAT(result.err, HasSubstr(warning)) << args[0];
    EXPECT_FALSE(has_raw_control(result.out + result.err)) << args[0];
  }
  EXPECT_TRUE(exists(".alpha/commands/good.md"));
  EXPECT_TRUE(exists(".alpha/skills/fine/SKILL.md"));
  EXPECT_EQ(beside(), outside);
  ASSERT_TRUE(exists(".gitignore"));
  const std::string gitignore = read_file(root / ".gitignore");
  EXPECT_THAT(gitignore, Not(HasSubstr("\n*\n")));
  EXPECT_THAT(gitignore, Not(HasSubstr("\n!")));
  EXPECT_THAT(gitignore, Not(HasSubstr("..")));
  const RunResult undeploy = fennowick({"undeploy"});
  EXPECT_EQ(undeploy.status, 0) << undeploy.err;
  EXPECT_EQ(beside(), outside);
}

std::string case_name(const testing::TestParamInfo<HostileCase>& info) {
  static const std::map<Kind, std::string> KINDS = {{Kind::command, "Command"},
                                                    {Kind::linked_skill, "LinkedSkill"},
                                                    {Kind::rendered_skill, "RenderedSkill"},
                                                    {Kind::skill_folder, "SkillFolder"}};
  std::string name = KINDS.at(info.param.kind) + "_" + info.param.label;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileItem, testing::ValuesIn(hostile_cases()), case_name);

TEST_F(HostileNames, ControlCharactersAreShownVisiblyInListings) {
  dir.write("project/.fennowick/commands/good.md",
            "---\nname: good\ndescription: \"say \\e]0;PWNED\\a\\e[2J\"\n---\nline \\e\n" +
                text(RAW) + "\n");
  dir.write("project/.fennowick/skills/fine/SKILL.md",
            "---\nname: fine\ndescription: \"use \\e]0;PWNED\\a\\e[2J\"\n---\n" + text(RAW) + "\n");
  struct View {
    std::vector<std::string> args;
    std::string expected;
  };
  const std::vector<View> views = {
      {{"commands", "ls"}, "good — say " + text(SHOWN) + "\n"},
      {{"commands", "ls", "--content"},
       "good — say " + text(SHOWN) + "\n       line \\e\n       " + text(SHOWN) + "\n"},
      {{"skills", "ls"}, "fine — use " + text(SHOWN) + "\n"},
  };
  for (const View& view : views) {
    const RunResult result = fennowick(view.args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, view.expected);
  }
  // The configuration views show what the files hold, visibly.
  write_config("[variables]\nwho = \"x\\u001b]0;PWNED\\u0007\\u001b[2J\"\n");
  const RunResult app_view = fennowick({"config", "app"});
  EXPECT_EQ(app_view.status, 0) << app_view.err;
  EXPECT_THAT(app_view.out, HasSubstr("\n  who = x" + text(SHOWN) + "\n"));
  // The stored text is shown as it stands, even where it is no TOML.
  write_config("# \x1b[2J\n");
  const RunResult file_view = fennowick({"config", "global"});
  EXPECT_THAT(file_view.out, HasSubstr("\n# \\e[2J\n"));
  for (const RunResult& view : {app_view, file_view})
    EXPECT_FALSE(has_raw_control(view.out + view.err));
  // JSON keeps the exact text, escaped as JSON escapes it.
  const RunResult json = fennowick({"commands", "ls", "--json"});
  EXPECT_THAT(json.out, HasSubstr("\"description\": \"say \\u001b]0;PWNED\\u0007\\u001b[2J\""));
  for (const auto& kind : {"commands", "skills"}) {
    const RunResult interactive = at_terminal({kind, "ls", "--content"});
    EXPECT_EQ(interactive.status, 0) << interactive.out;
    EXPECT_THAT(interactive.out, HasSubstr(text(SHOWN)));
    EXPECT_THAT(interactive.out, Not(HasSubstr("PWNED\x07")));
    const RunResult rows = at_terminal({kind, "ls"});
    EXPECT_THAT(rows.out, HasSubstr(text(SHOWN)));
    EXPECT_THAT(rows.out, Not(HasSubstr("PWNED\x07")));
  }
}

TEST_F(HostileNames, ControlCharactersAreShownVisiblyInPlansWarningsPromptsAndReports) {
  // A file of a linked skill is named by its folder; a crafted cache names any path.
  dir.write("project/.fennowick/skills/fine/x" + text(RAW) + ".sh", "echo");
  const RunResult plan = fennowick({"deploy", "--offline", "--dry-run"});
  EXPECT_EQ(plan.status, 0) << plan.err;
  EXPECT_THAT(plan.out, HasSubstr("  [@] " + (root / ".alpha/skills/fine/x").string() +
                                  text(SHOWN) + ".sh (symlink)\n"));
  EXPECT_FALSE(has_raw_control(plan.out + plan.err));

  const std::string here = (root / "here").string() + text(RAW) + ".md";
  dir.write("project/here" + text(RAW) + ".md", "edited");
  const std::string zero(64, '0');
  dir.write("project/.fennowick/cache.toml",
            "[providers.alpha.command.gone]\nhash = \"" + zero + "\"\ntarget = \"" + root.string() +
                "/gone\\u001b]0;PWNED\\u0007\\u001b[2J.md\"\n" +
                "[providers.alpha.command.here]\nhash = \"" + zero + "\"\ntarget = \"" +
                root.string() + "/here\\u001b]0;PWNED\\u0007\\u001b[2J.md\"\n");
  const RunResult dry = fennowick({"undeploy", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_THAT(dry.out,
              HasSubstr("  [x] " + root.string() + "/here" + text(SHOWN) + ".md  (edited)\n"));
  EXPECT_THAT(dry.err,
              HasSubstr("already removed: " + root.string() + "/gone" + text(SHOWN) + ".md"));
  EXPECT_FALSE(has_raw_control(dry.out + dry.err));

  // At a terminal: "Yes" to the overall question, then keep the edited file.
  const RunResult asked = at_terminal(
      {"undeploy"}, {.answers = {{"deployed file(s)?", "\x1b[B\r"}, {"Delete it anyway?", "\r"}}});
  EXPECT_EQ(asked.status, 0) << asked.out;
  EXPECT_THAT(asked.out, HasSubstr("here" + text(SHOWN) + ".md"));
  EXPECT_THAT(asked.out, Not(HasSubstr("PWNED\x07")));
  EXPECT_EQ(read_file(here), "edited");

  // A name given on the command line reaches the fatal report.
  const RunResult refused = fennowick({"commands", "rm", "a" + text(RAW)});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr("Invalid command name 'a" + text(SHOWN) + "'"));
  EXPECT_FALSE(has_raw_control(refused.out + refused.err));
}

// Marks that reverse or join text without showing themselves would make two names look alike:
// they are shown written out, and JSON keeps the exact text.
TEST_F(HostileNames, InvisibleFormatCharactersAreShownVisibly) {
  const std::string zero_width = "a\u200bb";
  dir.write("project/.fennowick/commands/good.md",
            "---\nname: " + zero_width + "\ndescription: \"\u202eevil\"\n---\nGo");
  const RunResult rows = fennowick({"commands", "ls"});
  EXPECT_EQ(rows.status, 0) << rows.err;
  EXPECT_EQ(rows.out, "a\\u{200b}b — \\u{202e}evil\n");
  const RunResult json = fennowick({"commands", "ls", "--json"});
  EXPECT_THAT(json.out, HasSubstr("\"name\": \"" + zero_width + "\""));
  EXPECT_THAT(json.out, HasSubstr("\"description\": \"\u202eevil\""));
  const RunResult plan = fennowick({"deploy", "--offline", "--dry-run"});
  EXPECT_EQ(plan.status, 0) << plan.err;
  EXPECT_THAT(plan.out, HasSubstr("/.alpha/commands/a\\u{200b}b.md"));
  EXPECT_THAT(plan.out, Not(HasSubstr(zero_width)));
  write_config("[variables]\nwho = \"\u2066x\u2069\"\n");
  const RunResult app_view = fennowick({"config", "app"});
  EXPECT_THAT(app_view.out, HasSubstr("\n  who = \\u{2066}x\\u{2069}\n"));
}

// The sources are shared: a name Windows cannot hold is warned about here, where it still
// deploys, and skipped on Windows.
TEST_F(HostileNames, NamesWindowsCannotHoldAreWarnedAbout) {
  dir.write("project/.fennowick/commands/aux.md", "---\nname: Aux\ndescription: d\n---\nGo");
  dir.write("project/.fennowick/skills/dot./SKILL.md", "---\nname: dot.\ndescription: d\n---\nUse");
  const RunResult result = fennowick({"deploy", "--offline"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.err, HasSubstr("[ WARN] " + (app / "commands/aux.md").string() +
                                    ": the command name 'Aux' cannot be used in a path on "
                                    "Windows (Windows reserves it for a device)"));
  EXPECT_THAT(result.err, HasSubstr("[ WARN] " + (app / "skills/dot.").string() +
                                    ": the skill directory name 'dot.' cannot be used in a path "
                                    "on Windows (it ends with a dot)"));
  EXPECT_TRUE(exists(".alpha/commands/Aux.md"));
  EXPECT_TRUE(exists(".alpha/skills/dot./SKILL.md"));
  EXPECT_TRUE(exists(".alpha/commands/good.md"));
}

}  // namespace
}  // namespace fennowick::test
