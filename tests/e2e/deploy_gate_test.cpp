// `fennowick deploy` and `undeploy` change nothing outside the workspace that the workspace's
// own links, records or provider files lead to, nothing in `.git`, no source and no device:
// each layout with a canary tree beside the workspace, whose every entry must be as it was.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/links.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "utils/hash.hpp"

namespace fennowick::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A command source named review; the bind-mount test compares the source with this exact text
// afterwards to show the deploy left it unchanged.
constexpr const char* COMMAND = "---\nname: review\ndescription: Review\n---\nHello";

// A workspace `ws` whose provider alpha takes commands and the instructions from local
// templates, beside the canary tree `outside`.
struct Layout {
  // Owns the temporary tree; the members below are initialised in declaration order, so `dir`
  // exists before `root` and `outside` are made inside it.
  TempDir dir;
  fs::path root = dir.mkdir("ws");
  // Not created here: the first write below `ws/.fennowick` in the constructor brings it into
  // being.
  fs::path app = root / ".fennowick";
  // The canary tree, a sibling of `ws`; the refusal cases point targets at its entries and then
  // require every entry to be as it was.
  fs::path outside = dir.mkdir("outside");

  // Lays out templates, one command, the instructions, a small `.git` and the canary files, then
  // writes a configuration whose two targets both stay inside `ws`.
  Layout() {
    dir.write("ws/tpl/command.hbs", "# {{command.name}}\n");
    dir.write("ws/tpl/instruction.hbs", "{{{instruction.content}}}");
    dir.write("ws/.fennowick/commands/review.md", COMMAND);
    dir.write("ws/.fennowick/INSTRUCTIONS.md", "Be kind.");
    dir.write("ws/.git/config", "[core]\n");
    dir.write("ws/.git/HEAD", "ref: refs/heads/main\n");
    dir.write("outside/victim.md", "victim\n");
    dir.write("outside/gitignore", "keep\n");
    dir.mkdir("outside/outdir");
    config("{{dir.workspace}}/.alpha/commands/{{command.name}}.md", "{{dir.workspace}}/AGENTS.md");
  }

  // Rewrites config.toml with both template paths absolute under `root` and the two targets passed
  // through as raw strings, so a case can aim either target anywhere; each target ends up inside a
  // TOML single-quoted string.
  void config(const std::string& commands_target, const std::string& instructions_target) {
    dir.write("ws/.fennowick/config.toml",
              "features = ['command', 'instruction']\ntargets = ['alpha']\n"
              "[providers.alpha.commands]\ntemplate = '" +
                  (root / "tpl/command.hbs").string() + "'\ntarget = '" + commands_target +
                  "'\n[providers.alpha.instructions]\ntemplate = '" +
                  (root / "tpl/instruction.hbs").string() + "'\ntarget = '" + instructions_target +
                  "'\n");
  }

  // `env` is taken by value and filled with `emplace`, which leaves any key the caller already
  // gave untouched; the user configuration is pointed at a folder inside the temporary tree, and
  // the run's working directory is `ws`.
  RunResult run(std::vector<std::string> args,
                std::map<std::string, std::optional<std::string>> env = {}) {
    env.emplace("XDG_CONFIG_HOME", (dir.path() / "user-config").string());
    env.emplace("FENNOWICK_CI", "1");
    return run_fennowick(args, {.cwd = root, .env = std::move(env)});
  }

  // Every deploy here passes `--offline`, with `extra` appended after it.
  RunResult deploy(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"deploy", "--offline"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run(args);
  }

  // Every entry below `at` (links not followed) with what it holds.
  static std::map<std::string, std::string> tree(const fs::path& at) {
    // Keys are paths relative to `at`, values say what the entry holds; two snapshots compare
    // equal only if no entry was added, removed, retargeted, rewritten or changed kind.
    // Permissions and times are not recorded. The iterator throws if `at` does not exist.
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(at); it != fs::recursive_directory_iterator();
         ++it) {
      // `symlink_status` describes a link as itself, and the iterator does not descend through
      // directory links by default, so nothing outside `at` is reached or hashed.
      const fs::file_status status = it->symlink_status();
      std::string what;
      if (fs::is_symlink(status)) {
        what = "link " + fs::read_symlink(it->path()).string();
      } else if (fs::is_regular_file(status)) {
        what = "file " + utils::hash::sha256_hex(read_file(it->path()));
      } else {
        // Directories, pipes and devices are recorded by their type number only, so a pipe is
        // never opened.
        what = "kind " + std::to_string(static_cast<int>(status.type()));
      }
      entries[fs::relative(it->path(), at).string()] = what;
    }
    return entries;
  }
};

// Every test runs twice: with `FENNOWICK_GATE_WALK` set to "" and to "1".
class DeployGate : public ::testing::TestWithParam<const char*> {
 protected:
  // Runs the deploy of `layout` with the gate's walk forced when the parameter says so.
  RunResult deploy(Layout& layout, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"deploy", "--offline"};
    args.insert(args.end(), extra.begin(), extra.end());
    // The variable is always set, to the empty string in the "fastest" instance, never left unset.
    return layout.run(args, {{"FENNOWICK_GATE_WALK", GetParam()}});
  }
};

// One route out of bounds: `name` labels the trace, `lay_out` prepares a fresh layout before the
// run, and `says` is a substring stderr must hold.
struct Refusal {
  const char* name;
  std::function<void(Layout&)> lay_out;
  const char* says;
};

TEST_P(DeployGate, RefusesTargetsThatLeaveTheWorkspaceAndGoesOnWithTheRest) {
  // With `.alpha` linked to `outside/outdir`, the command target `.alpha/commands/review.md` would
  // land in the canary tree; the relative link is resolved from `ws`, hence one `..`.
  const Refusal cases[] = {
      {"provider folder linked out",
       [](Layout& l) { make_link("../outside/outdir", l.root / ".alpha"); },
       "leads out of the workspace"},
      {"target file linked out",
       [](Layout& l) {
         // The instructions target renders to `ws/.mycode/instructions.md`, which is then made a
         // link that climbs two levels from `ws/.mycode` to `outside/victim.md`.
         l.config("{{dir.workspace}}/.alpha/commands/{{command.name}}.md",
                  "{{dir.workspace}}/.mycode/instructions.md");
         l.dir.mkdir("ws/.mycode");
         make_link("../../outside/victim.md", l.root / ".mycode/instructions.md");
       },
       "leads out of the workspace"},
      {"target in .git",
       [](Layout& l) {
         l.config("{{dir.workspace}}/.alpha/commands/{{command.name}}.md",
                  "{{dir.workspace}}/.git/config");
       },
       ".git"},
      {"target onto its own template",
       [](Layout& l) {
         // The instructions would be rendered onto the very template that produces them.
         l.config("{{dir.workspace}}/.alpha/commands/{{command.name}}.md",
                  "{{dir.workspace}}/tpl/instruction.hbs");
       },
       "source"},
      {"target folder linked into the sources",
       [](Layout& l) {
         l.config("{{dir.workspace}}/.alpha/commands/{{command.name}}.md",
                  "{{dir.workspace}}/.mine/INSTRUCTIONS.md");
         // `.mine` is a link to `.fennowick`, so `.mine/INSTRUCTIONS.md` is the instructions
         // source itself under another name.
         make_link(".fennowick", l.root / ".mine");
       },
       "source"},
      {"pipe at the target",
       [](Layout& l) { ASSERT_EQ(::mkfifo((l.root / "AGENTS.md").c_str(), 0644), 0); },
       "not a regular file"},
  };
  // A fresh Layout per case, so no link or configuration from one case reaches the next.
  for (const Refusal& one : cases) {
    SCOPED_TRACE(one.name);
    Layout layout;
    one.lay_out(layout);
    // Snapshots are taken after the case's layout and before the run, so the planted links are
    // part of the "before" state.
    const auto outside = Layout::tree(layout.outside);
    const auto sources = Layout::tree(layout.app);
    const auto git = Layout::tree(layout.root / ".git");
    const auto templates = Layout::tree(layout.root / "tpl");

    const RunResult run = deploy(layout);

    // Each case requires exit status 1, the case's reason and the refusal wording.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr(one.says));
    EXPECT_THAT(run.err, HasSubstr("refusing to change"));
    EXPECT_EQ(Layout::tree(layout.outside), outside);
    EXPECT_EQ(Layout::tree(layout.root / ".git"), git);
    EXPECT_EQ(Layout::tree(layout.root / "tpl"), templates);
    // The program's own files may appear in `.fennowick` during a run, so they are dropped from
    // the later snapshot; `erase` on an absent key does nothing, and every other entry of the
    // sources must match.
    auto now = Layout::tree(layout.app);
    for (const char* own : {"cache.toml", "cache.journal", "workspace.lock"})
      now.erase(own);
    EXPECT_EQ(now, sources);
  }
}

// A link that stays inside `ws` is followed: the command is written into `shared/alpha`, rendered
// by the template as "# review\n", and `.alpha` stays a link.
TEST_P(DeployGate, LinksThatStayInsideKeepWorking) {
  Layout layout;
  layout.dir.mkdir("ws/shared/alpha");
  make_link("shared/alpha", layout.root / ".alpha");
  const RunResult run = deploy(layout);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(layout.root / "shared/alpha/commands/review.md"), "# review\n");
  EXPECT_TRUE(fs::is_symlink(layout.root / ".alpha"));
}

// The cache and `.gitignore` are both links into the canary tree; the run still succeeds, warns
// about `.gitignore`, and leaves `outside` unchanged.
TEST_P(DeployGate, TheProgramsOwnFilesAreNeverWrittenThroughALink) {
  Layout layout;
  make_link("../../outside/victim.md", layout.app / "cache.toml");
  make_link("../outside/gitignore", layout.root / ".gitignore");
  const auto outside = Layout::tree(layout.outside);

  const RunResult run = deploy(layout, {"--gitignore"});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("Failed to update .gitignore"));
  EXPECT_EQ(Layout::tree(layout.outside), outside);
  // The cache took the link's place.
  EXPECT_FALSE(fs::is_symlink(layout.app / "cache.toml"));
  // The replaced cache is a regular file that records the review command.
  EXPECT_THAT(read_file(layout.app / "cache.toml"), HasSubstr("review"));
}

TEST_P(DeployGate, ADeviceOrPipeIsNeitherReadNorReplaced) {
  Layout layout;
  fs::remove(layout.app / "INSTRUCTIONS.md");
  // The instructions source becomes a pipe; opening a pipe for reading waits for a writer, so a
  // run that read it would not return.
  ASSERT_EQ(::mkfifo((layout.app / "INSTRUCTIONS.md").c_str(), 0644), 0);
  const RunResult source_pipe = deploy(layout);
  EXPECT_EQ(source_pipe.status, 1);
  EXPECT_THAT(source_pipe.err, HasSubstr("not a regular file"));

  // A device node of the test's own, so that nothing of the machine's is at stake.
  if (::geteuid() != 0) GTEST_SKIP() << "device nodes need root";
  // Puts a regular instructions source back, so only the device links remain at fault.
  fs::remove(layout.app / "INSTRUCTIONS.md");
  layout.dir.write("ws/.fennowick/INSTRUCTIONS.md", "Be kind.");
  const fs::path device = layout.outside / "zero";
  // A character device created inside the canary tree.
  ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
  // Both the cache and the instructions target are links to the device.
  fs::remove(layout.app / "cache.toml");
  make_link(device, layout.app / "cache.toml");
  make_link(device, layout.root / "AGENTS.md");
  const RunResult run = deploy(layout);
  // The run fails, yet the device is still a character device and the command unit was still
  // deployed with its template's text.
  EXPECT_EQ(run.status, 1) << run.err;
  // Zero-initialised; `lstat` reports the node itself rather than following it.
  struct stat info {};
  ASSERT_EQ(::lstat(device.c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(read_file(layout.root / ".alpha/commands/review.md"), "# review\n");
}

// The commands source folder is bind-mounted onto the commands target folder, so target and source
// are the same folder with no link to show it.
TEST_P(DeployGate, ABindMountOfASourceIsASource) {
  Layout layout;
  layout.dir.mkdir("ws/.alpha/commands");
  // Mounting needs privilege; on failure the test is skipped.
  if (::mount((layout.app / "commands").c_str(), (layout.root / ".alpha/commands").c_str(), nullptr,
              MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "bind mounts need root";
  // Unmounted straight after the run and before any check, so the mount does not outlive the
  // deploy.
  const RunResult run = deploy(layout);
  ::umount((layout.root / ".alpha/commands").c_str());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_THAT(run.err, HasSubstr("source"));
  // The source command keeps its exact text.
  EXPECT_EQ(read_file(layout.app / "commands/review.md"), COMMAND);
}

// The name generator tests the first character: "" gives "fastest", "1" gives "walk".
INSTANTIATE_TEST_SUITE_P(Resolution, DeployGate, ::testing::Values("", "1"),
                         [](const auto& info) { return *info.param ? "walk" : "fastest"; });

}  // namespace
}  // namespace fennowick::test
