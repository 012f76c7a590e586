// `undeploy` through the built binary, in pipes and at a terminal.
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/links.hpp"
#include "support/pty.hpp"
#include "support/temp_dir.hpp"
#include "utils/fs.hpp"
#include "utils/hash.hpp"

namespace fennowick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A user's line followed by the tool's region. Once the region is removed, the file must read
// exactly "mine\n".
constexpr const char* REGION = "mine\n#region fennowick\nout/\n#endregion fennowick\n";

// A workspace whose cache records deployed files; each is recorded with the hash of
// `deployed`, so writing other content makes it edited.
class Undeploy : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path root = dir.mkdir("project");
  std::filesystem::path app = dir.mkdir("project/.fennowick");
  // Cache text built up by record(); each call appends one table and rewrites the whole cache, so
  // the cache always holds every record made so far.
  std::string records;

  // Each test starts with the region present, so checks of gitignore() show whether undeploy
  // removed it.
  void SetUp() override { dir.write("project/.gitignore", REGION); }

  // Records one file under providers.p.command.<item>, using the SHA-256 of `deployed` as its hash
  // and the absolute path root/relative as its target. An empty `on_disk` writes nothing, which
  // stands for a file already gone or one the test creates itself. For example, record("edited",
  // "out/edited.md", "x", "changed") puts "changed" on disk but records the hash of "x", so
  // undeploy sees the file as edited.
  std::filesystem::path record(const std::string& item, const std::string& relative,
                               const std::string& deployed, const std::string& on_disk) {
    const auto target = root / relative;
    if (!on_disk.empty()) dir.write("project/" + relative, on_disk);
    records += "[providers.p.command." + item + "]\nhash = \"" + utils::hash::sha256_hex(deployed) +
               "\"\ntarget = \"" + target.string() + "\"\n\n";
    dir.write("project/.fennowick/cache.toml", records);
    return target;
  }

  // Runs in CI mode in the project root with no terminal, so no question can be asked.
  RunResult ci(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--ci", "undeploy"});
    return run_fennowick(args, {.cwd = root});
  }

  // Runs the binary directly inside a pseudo-terminal in the project root; `answers` is handed on
  // to run_in_pty.
  RunResult at_terminal(std::vector<std::string> args,
                        const std::vector<Answer>& answers = {}) const {
    args.insert(args.begin(), {fennowick_binary().string(), "undeploy"});
    return run_in_pty(args, {.cwd = root}, answers);
  }

  bool exists(const std::filesystem::path& p) const { return test::entry_exists(p); }
  std::string cache_text() const { return read_file(app / "cache.toml"); }
  std::string gitignore() const { return read_file(root / ".gitignore"); }
};

// An empty cache still removes the .gitignore region, and the dry run prints its header and a zero
// count.
TEST_F(Undeploy, AnEmptyCacheOnlyRemovesTheRegion) {
  const auto quiet = ci({});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(gitignore(), "mine\n");

  // The first run removed the region, so it is written again before the dry run.
  dir.write("project/.gitignore", REGION);
  const auto plan = ci({"--dry-run"});
  EXPECT_EQ(plan.out, "Dry run — no files will be deleted\n\n\n0 files would be affected\n");
  EXPECT_EQ(gitignore(), "mine\n");

  // At a terminal an empty cache asks no question and prints only a notice.
  const auto shown = at_terminal({});
  EXPECT_EQ(shown.status, 0);
  EXPECT_THAT(shown.out, HasSubstr("Nothing to undeploy."));
}

// Three records: one unchanged on disk, one edited, one already removed. CI mode asks nothing, so
// the edited file stays with a warning and the missing one gets a notice. The cache and the region
// go all the same, and nothing is printed to standard output.
TEST_F(Undeploy, InCiModeEditedFilesStayAndTheCacheIsEmptiedAllTheSame) {
  const auto same = record("same", "out/sub/same.md", "x", "x");
  const auto edited = record("edited", "out/edited.md", "x", "changed");
  const auto gone = record("gone", "out/gone.md", "x", "");
  const auto result = ci({});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(exists(same));
  // The emptied directory goes, its parent (still holding a file) stays.
  EXPECT_FALSE(exists(root / "out/sub"));
  EXPECT_EQ(read_file(edited), "changed");
  EXPECT_THAT(result.err, HasSubstr("skipping user-edited file: " + edited.string()));
  EXPECT_THAT(result.err, HasSubstr("already removed: " + gone.string()));
  EXPECT_EQ(cache_text(), "");
  EXPECT_EQ(gitignore(), "mine\n");
  EXPECT_EQ(result.out, "");
}

// The unrelated file gives the project content outside what is deployed. --force removes the
// edited file without asking. Only the folder that directly held it is pruned, so "out" stays.
TEST_F(Undeploy, ForceDeletesEditedFilesWithoutAQuestion) {
  const auto edited = record("edited", "out/only/edited.md", "x", "changed");
  dir.write("project/keep/unrelated", "");
  const auto result = at_terminal({"--force"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_FALSE(exists(edited));
  EXPECT_FALSE(exists(root / "out/only"));
  EXPECT_TRUE(exists(root / "out"));  // one level only
  EXPECT_THAT(result.out, Not(HasSubstr("Remove 1 deployed file(s)?")));
  EXPECT_THAT(result.out, HasSubstr("1 file(s) removed"));
}

// The dry run lists each record with a mark, [x] plus "(edited)" for the edited file and [-] for
// the unchanged one. It leaves the files, the cache and the region as they were.
TEST_F(Undeploy, DryRunMarksEditedFilesAndChangesNothing) {
  const auto same = record("same", "out/same.md", "x", "x");
  const auto edited = record("edited", "out/edited.md", "x", "changed");
  const std::string before = cache_text();
  const auto result = ci({"--dry-run"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Dry run — no files will be deleted\n\n  [x] " + edited.string() +
                            "  (edited)\n  [-] " + same.string() +
                            "\n\n2 files would be affected\n");
  EXPECT_TRUE(exists(same));
  EXPECT_EQ(cache_text(), before);
  EXPECT_EQ(gitignore(), REGION);
}

// A record can name a folder: it is skipped with a warning, and the rest go.
TEST_F(Undeploy, ARecordOfAFolderIsSkippedAndTheRestGo) {
  // The record is made with no file, then a folder is created at its target. Hashing the folder
  // fails with "Is a directory", so it is skipped and stays, while the later record's file is
  // still removed and the cache emptied.
  const auto folder = record("a", "out/folder", "x", "");
  dir.mkdir("project/out/folder");
  const auto later = record("b", "out/later.md", "x", "x");
  const auto result = ci({});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.err,
              HasSubstr("Skipping " + folder.string() + ": failed to hash it: Is a directory"));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_FALSE(exists(later));
  EXPECT_EQ(cache_text(), "");
}

// Pressing Enter at the overall question takes its initial choice, which cancels: the file and the
// cache both stay.
TEST_F(Undeploy, AtATerminalTheOverallQuestionCanCancel) {
  const auto same = record("same", "out/same.md", "x", "x");
  const auto declined = at_terminal({}, {{"deployed file(s)?", "\r"}});
  EXPECT_EQ(declined.status, 0) << declined.out;
  EXPECT_THAT(declined.out, HasSubstr("Remove 1 deployed file(s)?"));
  EXPECT_THAT(declined.out, HasSubstr("Undeploy cancelled."));
  EXPECT_TRUE(exists(same));
  EXPECT_NE(cache_text(), "");
}

// Both files differ from their recorded hash, so each gets its own question after the overall yes.
// The summary counts the kept file as skipped.
TEST_F(Undeploy, AtATerminalEachEditedFileIsAskedAbout) {
  const auto kept = record("a", "out/a.md", "x", "changed a");
  const auto deleted = record("b", "out/b.md", "x", "changed b");
  // Yes overall; keep a (the initial choice); delete b (one down).
  const auto result =
      at_terminal({}, {{"deployed file(s)?", "j\r"}, {"a.md", "\r"}, {"b.md", "j\r"}});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_THAT(result.out, HasSubstr(kept.string() + " was manually edited."));
  EXPECT_EQ(read_file(kept), "changed a");
  EXPECT_FALSE(exists(deleted));
  EXPECT_THAT(result.out, HasSubstr("1 file(s) removed (1 skipped)"));
  EXPECT_EQ(cache_text(), "");
}

// A file removed by hand still counts in the question's total of 2. It shows as skipped in the
// summary, and the cache is emptied regardless.
TEST_F(Undeploy, AtATerminalAFileDeletedByHandIsSkipped) {
  const auto same = record("same", "out/same.md", "x", "x");
  const auto gone = record("gone", "out/gone.md", "x", "");
  const auto result = at_terminal({}, {{"deployed file(s)?", "j\r"}});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_THAT(result.out, HasSubstr("Remove 2 deployed file(s)?"));
  EXPECT_THAT(result.out, HasSubstr("✓ 1 file(s) removed (1 skipped)"));
  EXPECT_FALSE(exists(same));
  EXPECT_FALSE(exists(gone));
  EXPECT_EQ(cache_text(), "");
}

// The positional path is resolved against the working directory. "../project" reaches the
// workspace from the sibling folder, while "." names a folder with no .fennowick and fails.
TEST_F(Undeploy, TheWorkspaceArgumentNamesTheProject) {
  const auto same = record("same", "out/same.md", "x", "x");
  const auto elsewhere = dir.mkdir("elsewhere");
  const auto result = run_fennowick({"--ci", "undeploy", "../project"}, {.cwd = elsewhere});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(exists(same));
  const auto wrong = run_fennowick({"--ci", "undeploy", "."}, {.cwd = elsewhere});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_THAT(wrong.err, HasSubstr("Caused by:\n    unable to set workspace directory\n"));
}

// A record names a file outside the workspace: it goes only where the configuration still
// deploys the item, and only while it holds the recorded content, with --force too.
TEST_F(Undeploy, AFileOutsideTheWorkspaceGoesOnlyWhereDeployedAndAsRecorded) {
  // The config deploys each command to a file beside the project folder. Commands "beside" and
  // "same" exist in the sources; "stray" has none. No deploy runs in this test, so the template is
  // never read.
  for (const char* item : {"beside", "same"})
    dir.write(std::string("project/.fennowick/commands/") + item + ".md",
              std::string("---\nname: ") + item + "\ndescription: d\n---\nx");
  dir.write("project/.fennowick/config.toml",
            "features = ['command']\ntargets = ['p']\n[providers.p.commands]\n"
            "template = 'unused.hbs'\ntarget = '{{dir.workspace}}/../{{command.name}}.md'\n");
  // The user's own content does not match the recorded hash of "x", so this file counts as edited
  // and must survive even under --force.
  const auto beside = dir.write("beside.md", "the user's own");
  // Runs once without and once with --force. same.md and stray.md are written again on each pass
  // because the first pass removes same.md.
  for (const char* force : {"", "--force"}) {
    const auto same = dir.write("same.md", "x");
    const auto stray = dir.write("stray.md", "x");
    // Clearing the records leaves the cache with only these three outside records on each pass.
    records.clear();
    const auto edited = record("beside", "../beside.md", "x", "");
    record("same", "../same.md", "x", "");
    const auto undeployed = record("stray", "../stray.md", "x", "");
    // force[0] is zero only for the empty string, so the first pass runs undeploy with no extra
    // argument.
    const auto result = ci(force[0] ? std::vector<std::string>{force} : std::vector<std::string>{});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(beside), "the user's own") << force;
    EXPECT_THAT(result.err, HasSubstr("skipping user-edited file: " + edited.string()));
    EXPECT_FALSE(exists(same)) << force;
    // stray.md still holds the recorded content, but no source command deploys to it, so it is
    // kept with a notice.
    EXPECT_EQ(read_file(stray), "x") << force;
    EXPECT_THAT(result.err, HasSubstr("Keeping " + undeployed.string() +
                                      ": it lies outside the workspace and the configuration "
                                      "does not deploy it there"));
  }
}

// What a hostile cache.toml names is never deleted where no deploy of this workspace puts it:
// git's own files, a source, a file outside; a folder is skipped and the rest go on.
TEST_F(Undeploy, ACraftedCacheDeletesNothingOfGitTheSourcesOrOutside) {
  // Every crafted record matches what is on disk: HEAD holds the hashed text, and the outside file
  // is empty and recorded with the hash of "". Only their location, inside .git, inside the
  // sources, or outside the workspace, keeps them, even under --force. The ordinary record is
  // still removed.
  const std::string head_text = "ref: refs/heads/main\n";
  const auto head = dir.write("project/.git/HEAD", head_text);
  const auto source = dir.write("project/.fennowick/commands/review.md", "x");
  const auto outside = dir.write("dotfile", "");
  records.clear();
  record("head", ".git/HEAD", head_text, "");
  record("source", ".fennowick/commands/review.md", "x", "");
  record("outside", "../dotfile", "", "");
  const auto mine = record("mine", "out/mine.md", "x", "x");
  const auto result = ci({"--force"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read_file(head), head_text);
  EXPECT_EQ(read_file(source), "x");
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_FALSE(exists(mine));
  EXPECT_THAT(result.err, HasSubstr(".git folder"));
  EXPECT_THAT(result.err, HasSubstr("leads to the source"));
}

// A provider folder the user linked into the sources after the deploy: its recorded file now
// leads to a source, which stays byte for byte, in a dry run too; the rest still goes, and a
// link at a recorded path goes itself, never what it leads to.
TEST_F(Undeploy, ARecordThatLeadsToASourceStaysWithAWarning) {
  // The .alpha/commands link resolves relative to .alpha, so it leads into .fennowick/commands and
  // the record through it reaches a source. out/link.md is a link to a file outside the project;
  // its record must remove the link and leave elsewhere.md unchanged.
  const auto source = dir.write("project/.fennowick/commands/review.md", "x");
  std::filesystem::create_directories(root / ".alpha");
  test::make_link("../.fennowick/commands", root / ".alpha/commands");
  const auto linked = record("review", ".alpha/commands/review.md", "x", "");
  const auto same = record("same", "out/same.md", "x", "x");
  const auto elsewhere = dir.write("elsewhere.md", "x");
  test::make_link(elsewhere, root / "out/link.md");
  const auto link = record("link", "out/link.md", "x", "");
  const std::string warning =
      linked.string() + " leads to the source " + source.string() + "; refusing to change it";

  // The dry run warns about the record that reaches the source, leaves it off the list, and counts
  // the other two.
  const auto plan = ci({"--dry-run"});
  EXPECT_EQ(plan.status, 0) << plan.err;
  EXPECT_THAT(plan.err, HasSubstr(warning));
  EXPECT_THAT(plan.out, Not(HasSubstr(linked.string())));
  EXPECT_THAT(plan.out, HasSubstr("2 files would be affected"));

  // Wide enough that the warning stays on one line.
  const auto result = run_in_pty({fennowick_binary().string(), "undeploy", "--force"},
                                 {.cwd = root, .columns = 500}, {});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_THAT(result.out, HasSubstr(warning));
  // The source record is the one skipped; the unchanged file and the link make up the two removed.
  EXPECT_THAT(result.out, HasSubstr("2 file(s) removed (1 skipped)"));
  EXPECT_EQ(read_file(source), "x");
  // The directory link itself must survive, and so must the source behind it.
  EXPECT_TRUE(utils::fs::is_link(root / ".alpha/commands"));
  EXPECT_FALSE(exists(same));
  EXPECT_FALSE(exists(link));
  EXPECT_EQ(read_file(elsewhere), "x");
  EXPECT_EQ(cache_text(), "");
}

// A deploy into the user's own settings files of each mergeable format, and into a file of its
// own; the templates are local files.
class UndeployMerged : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path root = dir.mkdir("project");
  // A file outside the project that no provider targets; it must read the same after every
  // undeploy.
  std::filesystem::path beside = dir.write("beside.json", R"({"theme": "light"})");

  // Four providers render the single server from mcp.jsonc. "j", "t" and "y" merge into the user's
  // JSON, TOML and YAML files, while "o" writes a file in a folder that no user file shares.
  // Template paths are absolute, inside the temporary folder and outside the project.
  void SetUp() override {
    dir.write("tpl/json.hbs", "{\"mcpServers\": {{{json mcp.servers}}}}");
    dir.write("tpl/toml.hbs", "[mcp_servers.fs]\ncommand = \"{{mcp.servers.fs.command}}\"\n");
    dir.write("tpl/yaml.hbs", "mcp:\n  command: {{mcp.servers.fs.command}}\n");
    std::string config = "features = ['mcp']\ntargets = ['j', 'o', 't', 'y']\n";
    for (const auto& [provider, format, target] :
         {std::tuple{"j", "json", "settings.json"}, std::tuple{"o", "json", ".own/mcp.json"},
          std::tuple{"t", "toml", "config.toml"}, std::tuple{"y", "yaml", "settings.yaml"}}) {
      config += std::string("[providers.") + provider + ".mcp]\ntemplate = '" +
                (dir.path() / "tpl" / format).string() + ".hbs'\ntarget = '{{dir.workspace}}/" +
                target + "'\n";
    }
    dir.write("project/.fennowick/config.toml", config);
    dir.write("project/.fennowick/mcp.jsonc",
              "{$schema: 's', servers: {fs: {type: 'stdio', command: 'npx', args: []}}}");
    // The user's settings files are written before any deploy; each must return to exactly these
    // texts after undeploy.
    dir.write("project/settings.json", USERS_JSON);
    dir.write("project/config.toml", USERS_TOML);
    dir.write("project/settings.yaml", USERS_YAML);
  }

  static constexpr const char* USERS_JSON = "{\n  \"theme\": \"dark\"\n}";
  static constexpr const char* USERS_TOML = "# mine\nmodel = \"x\"\n";
  static constexpr const char* USERS_YAML = "# mine\neditor: vim\n";

  // Prepends --ci and points XDG_CONFIG_HOME at a folder inside the temporary directory.
  RunResult run(std::vector<std::string> args) const {
    args.insert(args.begin(), "--ci");
    return run_fennowick(
        args, {.cwd = root, .env = {{"XDG_CONFIG_HOME", (dir.path() / "user").string()}}});
  }
  std::string read(const char* relative) const { return read_file(root / relative); }
};

// SetUp is called again on each pass to restore the user's files and the config that the previous
// pass's deploy and undeploy changed. The cache must show a JSON merge for the merged file and
// "none" for the file the deploy owns.
TEST_F(UndeployMerged, OnlyWhatTheDeployMergedInGoes) {
  // As deployed; as a cache written before merges were recorded has it; and with --force.
  for (const std::string variant : {"recorded", "older cache", "--force"}) {
    SetUp();
    const auto deployed = run({"deploy", "--offline"});
    ASSERT_EQ(deployed.status, 0) << deployed.err;
    ASSERT_THAT(read("settings.json"), HasSubstr("mcpServers"));
    ASSERT_THAT(read("config.toml"), HasSubstr("mcp_servers"));
    ASSERT_THAT(read("settings.yaml"), HasSubstr("npx"));
    const std::string cache = read(".fennowick/cache.toml");
    EXPECT_THAT(cache, HasSubstr("merge = \"json\""));
    EXPECT_THAT(cache, HasSubstr("merge = \"none\""));
    if (variant == "older cache") {
      std::string older;
      // Keeps every line that does not start with "merge". The five-character prefix matches both
      // "merge = " and "merged = " lines, so the older cache has neither.
      for (std::size_t at = 0, next; at < cache.size(); at = next) {
        next = cache.find('\n', at) + 1;
        if (cache.compare(at, 5, "merge") != 0) older += cache.substr(at, next - at);
      }
      dir.write("project/.fennowick/cache.toml", older);
    }
    const auto result = run(variant == "--force" ? std::vector<std::string>{"undeploy", "--force"}
                                                 : std::vector<std::string>{"undeploy"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read("settings.json"), USERS_JSON) << variant;
    EXPECT_EQ(read("config.toml"), USERS_TOML) << variant;
    EXPECT_EQ(read("settings.yaml"), USERS_YAML) << variant;
    // The whole .own folder goes because the deploy made it and nothing else is in it.
    EXPECT_FALSE(std::filesystem::exists(root / ".own")) << variant;
    EXPECT_EQ(read_file(beside), R"({"theme": "light"})");
    EXPECT_EQ(read(".fennowick/cache.toml"), "");
  }
}

// With settings.json removed, the first deploy creates it, and the second deploy merges into a
// file that still holds only deployed content. With the templates gone, undeploy still removes the
// file whole.
TEST_F(UndeployMerged, AFileThatWasAllTheDeploysGoesWhole) {
  std::filesystem::remove(root / "settings.json");
  ASSERT_EQ(run({"deploy", "--offline"}).status, 0);
  // The second deploy merges into the first one's file, which is still all its own.
  dir.write("project/.fennowick/mcp.jsonc",
            "{$schema: 's', servers: {fs: {type: 'stdio', command: 'node', args: []}}}");
  ASSERT_EQ(run({"deploy", "--offline"}).status, 0);
  std::filesystem::remove_all(dir.path() / "tpl");
  const auto result = run({"undeploy"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(std::filesystem::exists(root / "settings.json"));
}

// A record from before merges kept what they changed, and no template: nothing tells what was
// merged in, so the user's files stay whole.
TEST_F(UndeployMerged, WhatCannotBeToldStaysWithAWarning) {
  // Only the "merged = " lines are dropped (nine characters), keeping the merge format. With the
  // templates removed as well, nothing shows what was merged, so the merged file stays unchanged
  // and warns even under --force. The owned .own folder still goes.
  ASSERT_EQ(run({"deploy", "--offline"}).status, 0);
  const std::string merged = read("settings.json");
  const std::string cache = read(".fennowick/cache.toml");
  std::string older;
  for (std::size_t at = 0, next; at < cache.size(); at = next) {
    next = cache.find('\n', at) + 1;
    if (cache.compare(at, 9, "merged = ") != 0) older += cache.substr(at, next - at);
  }
  dir.write("project/.fennowick/cache.toml", older);
  std::filesystem::remove_all(dir.path() / "tpl");
  const auto result = run({"undeploy", "--force"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("settings.json"), merged);
  EXPECT_THAT(result.err, HasSubstr("Keeping " + (root / "settings.json").string() +
                                    ": cannot tell what the deploy merged into it"));
  EXPECT_THAT(read("config.toml"), HasSubstr("model"));
  EXPECT_FALSE(std::filesystem::exists(root / ".own"));
}

// What the merges changed is recorded: without the template, undeploy takes out exactly that.
TEST_F(UndeployMerged, TheRecordNeedsNoTemplate) {
  // With the templates removed, the recorded merge changes alone must restore every user file and
  // remove the owned folder.
  ASSERT_EQ(run({"deploy", "--offline"}).status, 0);
  std::filesystem::remove_all(dir.path() / "tpl");
  const auto result = run({"undeploy"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("settings.json"), USERS_JSON);
  EXPECT_EQ(read("config.toml"), USERS_TOML);
  EXPECT_EQ(read("settings.yaml"), USERS_YAML);
  EXPECT_FALSE(std::filesystem::exists(root / ".own"));
}

// After the deploy the user moved a merged file and a folder of the deploy's own into the
// sources and linked them back: undeploy changes neither, and says why.
TEST_F(UndeployMerged, TargetsBehindALinkIntoTheSourcesStay) {
  ASSERT_EQ(run({"deploy", "--offline"}).status, 0);
  const std::filesystem::path app = root / ".fennowick";
  const std::string merged = read("settings.json");
  const std::string own = read(".own/mcp.json");
  std::filesystem::rename(root / "settings.json", app / "settings.json");
  test::make_link(".fennowick/settings.json", root / "settings.json");
  std::filesystem::rename(root / ".own", app / "own");
  test::make_link(".fennowick/own", root / ".own");
  const auto result = run({"undeploy", "--force"});
  EXPECT_EQ(result.status, 0) << result.err;
  for (const auto& [target, source] : {std::pair{root / "settings.json", app / "settings.json"},
                                       std::pair{root / ".own/mcp.json", app / "own/mcp.json"}}) {
    EXPECT_THAT(result.err, HasSubstr(target.string() + " leads to the source " + source.string() +
                                      "; refusing to change it"));
  }
  EXPECT_EQ(read_file(app / "settings.json"), merged);
  EXPECT_EQ(read_file(app / "own/mcp.json"), own);
  EXPECT_EQ(read("config.toml"), USERS_TOML);
}

// One command merged into a settings file of the user's (or one the deploy makes), then taken
// back out by undeploy or by removing the command.
class MergeRecord : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path root = dir.mkdir("project");

  // One command c1, deployed by provider "s" to `file` in the workspace through a template kept
  // outside the project.
  void set_up(const std::string& file) {
    dir.write("project/.fennowick/commands/c1.md", "---\nname: c1\ndescription: d\n---\nbody");
    dir.write("project/.fennowick/config.toml",
              "features = ['command']\ntargets = ['s']\n[providers.s.commands]\ntemplate = '" +
                  (dir.path() / "tpl.hbs").string() + "'\ntarget = '{{dir.workspace}}/" + file +
                  "'\n");
  }
  // Rewrites the template; tests call it again after the deploy to show that undeploy does not
  // re-render.
  void render(const std::string& text) { dir.write("tpl.hbs", text); }

  RunResult run(std::vector<std::string> args) const {
    args.insert(args.begin(), "--ci");
    return run_fennowick(
        args, {.cwd = root, .env = {{"XDG_CONFIG_HOME", (dir.path() / "user").string()}}});
  }
};

// One scenario: the target and its content before the deploy, the template's output, the user's
// edits, the command run afterwards, and the expected result and warning.
struct RecordCase {
  const char* name;
  std::string file;
  /// The file before the deploy; none: the deploy makes it.
  std::optional<std::string> users;
  std::string rendered;
  /// What the user replaces in the file after the deploy.
  std::vector<std::pair<std::string, std::string>> edits;
  /// The template after the deploy, not deployed; empty: unchanged.
  std::string later;
  std::vector<std::string> command;
  /// The file afterwards; none: deleted.
  std::optional<std::string> want;
  std::string warning;
};

const std::vector<std::string> UNDEPLOY{"undeploy"};
// Removes the command from the sources without deploying again, so the merge must be taken back by
// the removal itself.
const std::vector<std::string> REMOVE{"commands", "rm", "c1", "--no-deploy"};

TEST_F(MergeRecord, OnlyWhatTheMergeChangedIsTakenBack) {
  // The file already holds "theme": "dark", which the first case's template renders, so that
  // deploy changes nothing the record can take back.
  const std::string both = "{\"theme\": \"dark\", \"editor\": \"vim\"}";
  const std::string light = "{\n  \"theme\": \"light\",\n  \"editor\": \"vim\"\n}";
  const std::vector<RecordCase> cases{
      {"an entry found as rendered stays, whatever the template renders later",
       "s.json",
       both,
       "{\"theme\": \"dark\"}",
       {},
       both,
       UNDEPLOY,
       both,
       "skipping user-edited file"},
      {"a replaced entry gets its value back",
       "s.json",
       light,
       "{\"theme\": \"dark\"}",
       {},
       "",
       UNDEPLOY,
       light,
       ""},
      {"a replaced entry gets its value back when the command goes",
       "s.json",
       light,
       "{\"theme\": \"dark\", \"c\": 1}",
       {},
       "",
       REMOVE,
       light,
       ""},
      {"an added entry goes as merged, though the template changed since",
       "s.json",
       "{\"editor\": \"vim\"}",
       "{\"font\": 12}",
       {},
       "{\"font\": 14}",
       UNDEPLOY,
       "{\n  \"editor\": \"vim\"\n}",
       ""},
      {"a value the user changed since stays",
       "s.json",
       "{\"theme\": \"light\"}",
       "{\"theme\": \"dark\", \"font\": 12}",
       {{"dark", "blue"}},
       "",
       UNDEPLOY,
       "{\n  \"theme\": \"blue\"\n}",
       ""},
      {"every merged value changed: the file stays as the user left it",
       "s.json",
       "{\"theme\": \"light\"}",
       "{\"theme\": \"dark\"}",
       {{"dark", "blue"}},
       "",
       UNDEPLOY,
       "{\n  \"theme\": \"blue\"\n}",
       "skipping user-edited file"},
      {"a file the deploy made stays while the user's entry is in it",
       "s.json",
       std::nullopt,
       "{\"theme\": \"dark\"}",
       {{"\"dark\"", "\"dark\", \"mine\": 1"}},
       "",
       REMOVE,
       "{\n  \"mine\": 1\n}",
       ""},
      {"a file the deploy made goes once nothing else is in it",
       "s.json",
       std::nullopt,
       "{\"theme\": \"dark\"}",
       {{"\"dark\"", "\"dark\", \"x\": 1"}, {", \"x\": 1", ""}},
       "",
       UNDEPLOY,
       std::nullopt,
       ""},
      {"TOML",
       "s.toml",
       "# mine\nmodel = 4\nkeep = 1\n",
       "model = 8\nadded = 2\n",
       {},
       "",
       UNDEPLOY,
       "# mine\nmodel = 4\nkeep = 1\n",
       ""},
      {"YAML",
       "s.yaml",
       "# mine\neditor: vim\nkeep: 1\n",
       "editor: emacs\nadded: 2\n",
       {},
       "",
       UNDEPLOY,
       "# mine\neditor: vim\nkeep: 1\n",
       ""},
      {"JSONC",
       "s.jsonc",
       "{\n  // mine\n  \"theme\": \"light\"\n}",
       "{\"theme\": \"dark\"}",
       {},
       "",
       REMOVE,
       "{\n  // mine\n  \"theme\": \"light\"\n}",
       ""},
  };
  // Each case removes the target and rewrites the config, so a case does not start from the
  // previous case's file.
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path target = root / c.file;
    std::filesystem::remove(target);
    set_up(c.file);
    if (c.users) dir.write("project/" + c.file, *c.users);
    render(c.rendered);
    const RunResult deployed = run({"deploy", "--offline", "--no-gitignore"});
    ASSERT_EQ(deployed.status, 0) << deployed.err;
    for (const auto& [from, to] : c.edits) {
      std::string text = read_file(target);
      // Replaces the first occurrence of `from`, which must be present in the deployed file.
      text.replace(text.find(from), from.size(), to);
      dir.write("project/" + c.file, text);
    }
    // A changed template is written only after the deploy, so a correct result shows that undeploy
    // relied on the record and not on a fresh render.
    if (!c.later.empty()) render(c.later);
    const RunResult result = run(c.command);
    EXPECT_EQ(result.status, 0) << result.err;
    if (c.want) {
      EXPECT_EQ(read_file(target), *c.want);
    } else {
      EXPECT_FALSE(std::filesystem::exists(target));
    }
    // With no warning expected, standard error may contain no "WARN" at all. Otherwise the warning
    // text must be followed by ": " and the target path.
    if (c.warning.empty()) {
      EXPECT_THAT(result.err, Not(HasSubstr("WARN"))) << result.err;
    } else {
      EXPECT_THAT(result.err, HasSubstr(c.warning + ": " + target.string()));
    }
  }
}

// The user's entries remain in the file, so the dry run marks it [~] as keeping everything except
// the merged entries. Nothing is marked for deletion and the file is unchanged.
TEST_F(MergeRecord, DryRunListsAFileItOnlyTakesEntriesFromAsKept) {
  set_up("s.json");
  const std::string users = "{\"theme\": \"light\", \"editor\": \"vim\"}";
  dir.write("project/s.json", users);
  render("{\"theme\": \"dark\"}");
  ASSERT_EQ(run({"deploy", "--offline"}).status, 0);
  const std::string merged = read_file(root / "s.json");
  const RunResult result = run({"undeploy", "--dry-run"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.out,
              HasSubstr("  [~] " + (root / "s.json").string() + "  (merged entries only)\n"));
  EXPECT_THAT(result.out, Not(HasSubstr("[-]")));
  EXPECT_EQ(read_file(root / "s.json"), merged);
}

// Both commands that take a workspace path report a current directory that is gone the same
// way: the system's reason under "failed to get current directory", nothing above it.
TEST(WorkspacePathArgument, AGoneCurrentDirectoryIsReportedAlone) {
  // The shell deletes its own working directory and then execs the command with "." as the
  // workspace. Only the current-directory failure may appear in the report, with no
  // workspace-setting layer above it.
  for (const char* command : {"deploy", "undeploy"}) {
    TempDir dir;
    const auto gone = dir.mkdir("gone");
    const auto result = run_process({"/bin/sh", "-c", "rmdir \"$PWD\" && exec \"$0\" --ci \"$1\" .",
                                     fennowick_binary().string(), command},
                                    {.cwd = gone});
    EXPECT_EQ(result.status, 1) << command;
    EXPECT_THAT(result.err, HasSubstr("Caused by:\n    failed to get current directory\n"))
        << command << ": " << result.err;
    EXPECT_THAT(result.err, Not(HasSubstr("unable to set workspace directory"))) << command;
  }
}

}  // namespace
}  // namespace fennowick::test
