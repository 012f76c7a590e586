// `skills ls` and `commands ls` through the built binary, in pipes and at a terminal.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/project_test.hpp"
#include "support/pty.hpp"

namespace fennowick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Fixture that writes skill and command sources into the project's .fennowick folder and lists
// them.
class Listing : public ProjectTest {
 protected:
  // The folder and the front-matter name may differ; the terminal test uses folder "a" for the
  // skill "alpha".
  void skill(const std::string& folder, const std::string& name, const std::string& description,
             const std::string& body = "Body.\n") const {
    dir.write("project/.fennowick/skills/" + folder + "/SKILL.md",
              "---\nname: " + name + "\ndescription: " + description + "\n---\n\n" + body);
  }

  // `front_matter` is inserted verbatim after the name line, so each of its lines must end with a
  // newline.
  void command(const std::string& name, const std::string& front_matter,
               const std::string& body = "Do it.\n") const {
    dir.write("project/.fennowick/commands/" + name + ".md",
              "---\nname: " + name + "\n" + front_matter + "---\n\n" + body);
  }

  // A run in pipes, without a terminal of its own, so that the width is the default 80.
  RunResult ls(const std::vector<std::string>& args) const { return run(args, {.detached = true}); }
};

// With nothing to list, the message goes to standard output, no count line is written, and
// standard error still gets its closing line.
TEST_F(Listing, NothingToListIsSaidOnStandardOutput) {
  for (const auto& kind : {"skills", "commands"}) {
    const auto result = ls({kind, "ls"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, std::string("No ") + kind + " found.\n");
    EXPECT_THAT(result.err, Not(HasSubstr("(s)")));
    EXPECT_FALSE(result.err.empty());  // the empty closing line
    const auto json = ls({kind, "ls", "--json"});
    EXPECT_EQ(json.status, 0);
    // JSON output for an empty list is an empty array.
    EXPECT_EQ(json.out, "[]\n");
  }
}

TEST_F(Listing, RowsAreSortedByNameAndCountedOnStandardError) {
  skill("b", "b", "Second.");
  skill("a", "a", "First.");
  skill("C", "C", "Capital.");
  const auto result = ls({"skills", "ls"});
  EXPECT_EQ(result.status, 0) << result.err;
  // Rows are sorted by byte order, so uppercase "C" comes before "a" and "b".
  EXPECT_EQ(result.out, "C — Capital.\na — First.\nb — Second.\n");
  EXPECT_THAT(result.err, HasSubstr("3 skill(s)"));

  command("review", "description: Review the change.\n");
  command("fix-all", "description: Fix everything.\n");
  const auto commands = ls({"commands", "ls"});
  // Names are padded to the longest one: "review" gets one space to line up with "fix-all".
  EXPECT_EQ(commands.out, "fix-all — Fix everything.\nreview  — Review the change.\n");
  EXPECT_THAT(commands.err, HasSubstr("2 command(s)"));
}

TEST_F(Listing, FiltersMatchTheNameExactlyAndTheOtherKindsFilterIsIgnored) {
  skill("foo", "foo", "Lower.");
  skill("bar", "bar", "Other.");
  // The filter is case-sensitive, so "Foo" matches nothing.
  EXPECT_EQ(ls({"skills", "ls", "--skill", "Foo"}).out, "No skills found.\n");
  const auto one = ls({"skills", "ls", "--skill", "foo"});
  EXPECT_EQ(one.out, "foo — Lower.\n");
  EXPECT_THAT(one.err, HasSubstr("1 skill(s)"));
  // A --command filter has no effect on "skills ls", and --skill has none on "commands ls" below.
  EXPECT_EQ(ls({"skills", "ls", "--command", "foo"}).out, "bar — Other.\nfoo — Lower.\n");
  command("foo", "description: A command.\n");
  EXPECT_EQ(ls({"commands", "ls", "--skill", "nothing"}).out, "foo — A command.\n");
}

TEST_F(Listing, JsonHoldsTheFrontMatterFieldsAndTheContentLast) {
  command("review", "description: Review it.\ntags:\n  - git\n  - qa\ncategory: vcs\n",
          "Look at the diff.\n");
  // A body of only whitespace produces no content key.
  command("blank", "description: Nothing inside.\n", "  \n");
  const auto result = ls({"commands", "ls", "--json", "--content"});
  EXPECT_EQ(result.status, 0) << result.err;
  // The expected fields come out as name, description, category, tags and content. This is not the
  // source's order, where tags come before category.
  EXPECT_EQ(result.out,
            "[\n"
            "  {\n"
            "    \"name\": \"blank\",\n"
            "    \"description\": \"Nothing inside.\"\n"
            "  },\n"
            "  {\n"
            "    \"name\": \"review\",\n"
            "    \"description\": \"Review it.\",\n"
            "    \"category\": \"vcs\",\n"
            "    \"tags\": [\n"
            "      \"git\",\n"
            "      \"qa\"\n"
            "    ],\n"
            "    \"content\": \"Look at the diff.\"\n"
            "  }\n"
            "]\n");
  // JSON mode leaves out the count line on standard error.
  EXPECT_THAT(result.err, Not(HasSubstr("command(s)")));

  skill("s", "s", "A skill.");
  // user-invocable stays a JSON boolean, while license is a string.
  dir.write("project/.fennowick/skills/s/SKILL.md",
            "---\nname: s\ndescription: A skill.\nlicense: MIT\nuser-invocable: true\n---\nBody");
  EXPECT_EQ(ls({"skills", "ls", "--json"}).out,
            "[\n  {\n    \"name\": \"s\",\n    \"description\": \"A skill.\",\n"
            "    \"license\": \"MIT\",\n    \"user-invocable\": true\n  }\n]\n");
}

TEST_F(Listing, BrokenSourcesFailWithTheLoaderContextTwice) {
  dir.write("project/.fennowick/commands/broken.md", "no front matter here\n");
  const auto result = ls({"commands", "ls"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // The loader context appears twice under "Caused by:", and nothing reaches standard output.
  EXPECT_THAT(result.err, HasSubstr("Failed to complete 'commands ls' command\nCaused by:\n"
                                    "    failed to load commands\n"
                                    "    failed to load commands\n"));
}

TEST_F(Listing, ASkillDirectoryWithoutItsFileIsSkippedWithAWarning) {
  skill("kept", "kept", "Here.");
  // A skill folder without SKILL.md is skipped with a warning; the listing still succeeds.
  dir.mkdir("project/.fennowick/skills/empty");
  const auto result = ls({"skills", "ls"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "kept — Here.\n");
  EXPECT_THAT(result.err, HasSubstr("[ WARN]"));
}

TEST_F(Listing, TheWorkspaceComesFromCwdOrTheCurrentDirectory) {
  skill("a", "a", "First.");
  const auto elsewhere = dir.mkdir("elsewhere");
  // --cwd names the workspace, whatever the process's own directory is.
  const auto named = run_fennowick({"skills", "ls", "--cwd", root.string()}, {.cwd = elsewhere});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, "a — First.\n");

  // A --cwd without a .fennowick folder fails while the workspace is being resolved.
  const auto wrong = run_fennowick({"skills", "ls", "--cwd", elsewhere.string()}, {.cwd = root});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_THAT(wrong.err, HasSubstr("Failed to complete 'skills ls' command\nCaused by:\n"
                                   "    unable to resolve workspace directory\n"));

  // Without --cwd the current directory is used, and with no .fennowick there the run fails with
  // an init hint.
  const auto outside = run_fennowick({"commands", "ls"}, {.cwd = elsewhere});
  EXPECT_EQ(outside.status, 1);
  EXPECT_THAT(outside.err, HasSubstr("Caused by:\n    No .fennowick directory found. Run "
                                     "`fennowick init` to initialise a workspace.\n"));
}

TEST_F(Listing, ANarrowTerminalCutsDescriptionsAndWrapsContent) {
  FENNOWICK_SKIP_WITHOUT_PTY();
  // 30 characters. At 40 columns the name column "short-name" (10) plus " — " (3) leaves 27. This
  // one is cut to 26 characters plus "…", while the 27-character description for "t" fits whole.
  const std::string thirty = "abcdefghij abcdefghij abcdefgh";
  skill("short-name", "short-name", thirty, "One two three four five six seven eight.\n\nNine.\n");
  skill("t", "t", thirty.substr(0, 27));
  const auto cut = at_terminal({"--ci", "skills", "ls"}, {.columns = 40});
  EXPECT_EQ(cut.status, 0);
  EXPECT_THAT(cut.out, HasSubstr("short-name — abcdefghij abcdefghij abcd…\r\n"
                                 "t          — abcdefghij abcdefghij abcde\r\n"));
  const auto wrapped =
      at_terminal({"--ci", "skills", "ls", "--content", "--skill", "short-name"}, {.columns = 40});
  // Continuation lines are indented by 13, the width of the name column and separator. The
  // description breaks between words, and the empty line between the content's paragraphs does not
  // appear.
  EXPECT_THAT(wrapped.out, HasSubstr("short-name — abcdefghij abcdefghij\r\n"
                                     "             abcdefgh\r\n"
                                     "             One two three four five six\r\n"
                                     "              seven eight.\r\n"
                                     "             Nine.\r\n"));
}

// At a terminal, rows are info lines that --quiet hides while the count stays. With --content, the
// rows are shown even under --quiet.
TEST_F(Listing, AtATerminalRowsAreInfoLinesThatQuietHides) {
  FENNOWICK_SKIP_WITHOUT_PTY();
  skill("a", "alpha", "The first skill.", "Alpha body text.\n");
  const auto shown = at_terminal({"skills", "ls"}, {.columns = 80});
  EXPECT_EQ(shown.status, 0);
  EXPECT_THAT(shown.out, HasSubstr("The first skill."));
  EXPECT_THAT(shown.out, HasSubstr("1 skill(s)"));
  const auto quiet = at_terminal({"--quiet", "skills", "ls"}, {.columns = 80});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_THAT(quiet.out, Not(HasSubstr("The first skill.")));
  EXPECT_THAT(quiet.out, HasSubstr("1 skill(s)"));
  const auto content = at_terminal({"--quiet", "skills", "ls", "--content"}, {.columns = 80});
  EXPECT_THAT(content.out, HasSubstr("Alpha body text."));
  EXPECT_THAT(content.out, HasSubstr("The first skill."));
}

}  // namespace
}  // namespace fennowick::test
