/*
 * Tests render_to_target, which renders a provider template for one target file and decides
 * whether to write it through staged writes, keep a file the user edited, skip a merge it cannot
 * parse, or only plan the write in a dry run. The fixture builds a templater over a temporary
 * workspace whose application directory is ".fennowick", and run() fills a request with defaults,
 * calls render_to_target, then commits the staged writes unless the case opts out. The cases cover
 * the edited-file rule driven by cached hash records, the merge marker kept in those records,
 * links, template-store checksums, and failures reported as error chains.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/staged_writes.hpp"
#include "support/errors.hpp"
#include "support/links.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"
#include "templates/helpers.hpp"
#include "templates/renderer.hpp"
#include "templates/variables.hpp"
#include "utils/fs.hpp"
#include "utils/hash.hpp"

namespace fennowick::templates::renderer {
namespace {

namespace fs = std::filesystem;
namespace report = engine::deploy_report;
using report::CacheEntry;
using report::FileOutcome;

/// A workspace with a provider template "{{var.value}}" and a fresh engine state per test.
class RenderToTarget : public testing::Test {
 protected:
  // The lambda reads dir_.path(), which works only because dir_ is declared before templater_ and
  // so is built first.
  RenderToTarget()
      : templater_([this] {
          hbs::Engine engine;
          helpers::register_helpers(engine);
          return variables::Templater(variables::base_context(dir_.path(), app(), Json::object()),
                                      std::move(engine));
        }()) {
    dir_.mkdir(".fennowick");
    // Triple braces keep the value unescaped, so a JSON value such as {"a": 2} reaches the target
    // as written and can be merged.
    template_ = dir_.write("provider.hbs", "{{{var.value}}}").string();
  }

  fs::path app() const { return dir_.path() / ".fennowick"; }
  fs::path path(const char* relative) const { return dir_.path() / relative; }

  // Defaults for one call; each case sets only the fields it tests, leaving the rendering as
  // "rendered".
  struct Run {
    std::string value = "rendered";
    std::optional<CacheEntry> cached = std::nullopt;
    Force force = Force::no;
    DryRun dry_run = DryRun::no;
    std::optional<std::string> template_setting = std::nullopt;
    // Null selects the fixture's store_, which vouches for nothing.
    template_store::TemplateStore* store = nullptr;
    /// Whether the staged write lands before the call returns, as the deploy's commit does.
    bool commit = true;
  };

  // The rendered value always comes from {"var": {"value": ...}}, and the item context stays
  // empty.
  FileOutcome run(const fs::path& target, const Run& options) {
    const Json var = {{"var", {{"value", options.value}}}};
    const Json item = Json::object();
    // Without an explicit setting, the fixture's own template path is used, so a nullopt setting
    // can never reach render_to_target through run().
    const std::optional<std::string> setting =
        options.template_setting ? options.template_setting : std::optional(template_);
    FileOutcome outcome =
        render_to_target(templater_, {.provider = "alpha",
                                      .template_setting = setting,
                                      .target = target,
                                      .var_context = var,
                                      .item_context = item,
                                      .cached = options.cached,
                                      .force = options.force,
                                      .dry_run = options.dry_run,
                                      .sources = engine::sources::Sources(app()),
                                      .gate = gate_,
                                      .origin = utils::gate::Origin::user,
                                      .link_source = link_source_,
                                      .templates = options.store ? *options.store : store_,
                                      .policy = policy_,
                                      .staged = staged_});
    // Leaving the write staged keeps the file on disk unchanged, which lets a later call in the
    // same test read the pending content.
    if (options.commit) staged_.commit();
    return outcome;
  }

  // Builds the record a Written outcome would hold for this content: its SHA-256 in hex and the
  // target's path string.
  static CacheEntry entry_for(std::string_view content, const fs::path& target) {
    return {utils::hash::sha256_hex(content), target.string()};
  }

  test::TempDir dir_;
  /// Where link mode would point the target to.
  std::optional<fs::path> link_source_;
  variables::Templater templater_;
  std::string template_;
  template_store::TemplateStore store_;
  remote::FetchPolicy policy_{"https://127.0.0.1:1/"};
  // Bounds the gate to the workspace, with ".fennowick" as the source tree; it is declared after
  // dir_ so that dir_.path() already exists.
  utils::gate::Gate gate_{
      utils::gate::Bounds{.root = dir_.path(), .source_trees = {dir_.path() / ".fennowick"}}};
  // Declared after gate_ so the gate it is given is already constructed.
  engine::staged_writes::StagedWrites staged_{gate_};
};

// Which outcome each combination of cache record, rendering and file gives.
TEST_F(RenderToTarget, EditedFileRule) {
  // Variant index 0 is expected wherever the file ends up holding the new rendering, 1 where
  // record, rendering and file already agree, and 2 where the file is left as the user edited it.
  struct Case {
    const char* name;
    std::optional<const char*> on_disk;   // absent: no file
    std::optional<const char*> recorded;  // content whose hash is recorded
    Force force;
    std::size_t outcome;  // FileOutcome variant index
    const char* after;    // file content afterwards
  };
  // A file is kept only when the record's hash equals the new rendering and the file differs from
  // it. For example, recorded "rendered" with "user text" on disk gives index 2, and the text
  // stays. Force, a missing file or a record of other content all lead to a write.
  const Case cases[] = {
      {"no record, file replaced", "old", std::nullopt, Force::no, 0, "rendered"},
      {"record differs from rendering", "old", "previous", Force::no, 0, "rendered"},
      {"record equals rendering and file", "rendered", "rendered", Force::no, 1, "rendered"},
      {"record equals rendering, file missing", std::nullopt, "rendered", Force::no, 0, "rendered"},
      {"record equals rendering, file edited", "user text", "rendered", Force::no, 2, "user text"},
      {"edited file with force", "user text", "rendered", Force::yes, 0, "rendered"},
  };
  for (const Case& c : cases) {
    const fs::path target = path("out/a.md");
    // Every case reuses one target, so leftovers from the previous case are removed first.
    fs::remove(target);
    if (c.on_disk) dir_.write("out/a.md", *c.on_disk);
    std::optional<CacheEntry> cached;
    if (c.recorded) cached = entry_for(*c.recorded, target);
    const FileOutcome outcome = run(target, {.cached = cached, .force = c.force});
    EXPECT_EQ(outcome.value.index(), c.outcome) << c.name;
    EXPECT_EQ(test::read_file(target), c.after) << c.name;
    // The new record must hash what was rendered, not what the file held before.
    if (const auto* written = std::get_if<FileOutcome::Written>(&outcome.value)) {
      EXPECT_EQ(written->entry, entry_for("rendered", target)) << c.name;
    }
  }
}

// The record holds the hash of the merge's result rather than of the raw rendering. Although the
// file on disk differs from that result, the merged content is written instead of the file being
// kept as edited.
TEST_F(RenderToTarget, MergedContentIsWrittenEvenWhenTheFileDiffers) {
  const fs::path target = path("settings.json");
  dir_.write("settings.json", R"({"a": 1, "user": true})");
  // The merge updates "a", keeps the user's key in place, and pretty-prints with a two-space
  // indent.
  const std::string merged = "{\n  \"a\": 2,\n  \"user\": true\n}";
  const FileOutcome outcome =
      run(target, {.value = R"({"a": 2})", .cached = entry_for(merged, target)});
  ASSERT_TRUE(std::holds_alternative<FileOutcome::Written>(outcome.value));
  EXPECT_EQ(test::read_file(target), merged);
}

// The record tells undeploy whether the file held anything but the deploy's rendering.
TEST_F(RenderToTarget, TheRecordSaysWhetherTheMergeWentIntoTheUsersContent) {
  const fs::path target = path("settings.json");
  const std::string own = R"({"a": 1})";
  const std::string users = R"({"a": 1, "user": true})";
  struct Case {
    const char* name;
    std::optional<std::string> on_disk;
    std::optional<CacheEntry> cached;
    std::optional<std::string> merge;
  };
  // The expected merge marker is "none" only when the file was absent or the record proves it held
  // nothing but the deploy's own output; a record without a marker cannot prove it, and a "json"
  // marker carries over.
  const Case cases[] = {
      {"new file", std::nullopt, std::nullopt, "none"},
      {"the user's file", users, std::nullopt, "json"},
      {"the deploy's own earlier file", own, CacheEntry{utils::hash::sha256_hex(own), "", "none"},
       "none"},
      {"its own file with the user's key added", users,
       CacheEntry{utils::hash::sha256_hex(own), "", "none"}, "json"},
      {"an older record cannot vouch", own, CacheEntry{utils::hash::sha256_hex(own), ""}, "json"},
      {"once a merge, still a merge", own, CacheEntry{utils::hash::sha256_hex(own), "", "json"},
       "json"},
  };
  for (const Case& c : cases) {
    fs::remove(target);
    if (c.on_disk) dir_.write("settings.json", *c.on_disk);
    const FileOutcome outcome = run(target, {.value = R"({"a": 2})", .cached = c.cached});
    const auto* written = std::get_if<FileOutcome::Written>(&outcome.value);
    ASSERT_NE(written, nullptr) << c.name;
    EXPECT_EQ(written->entry.merge, c.merge) << c.name;
  }
  // A target that is not merged, here a Markdown file, records no merge marker at all.
  EXPECT_EQ(std::get<FileOutcome::Written>(run(path("a.md"), {}).value).entry.merge, std::nullopt);
}

// Two units merging into one file before the commit: the second merges over the first's write.
TEST_F(RenderToTarget, MergeReadsTheWriteWaitingForTheCommit) {
  const fs::path target = path("settings.json");
  dir_.write("settings.json", R"({"user": true})");
  // This first write stays staged, so the file on disk still holds only the user's key.
  run(target, {.value = R"({"a": 1})", .commit = false});
  EXPECT_EQ(test::read_file(target), R"({"user": true})");
  run(target, {.value = R"({"b": 2})"});
  // The second merge started from the staged content, so both units' keys follow the user's key in
  // the order they were added.
  EXPECT_EQ(test::read_file(target), "{\n  \"user\": true,\n  \"a\": 1,\n  \"b\": 2\n}");
}

// A mergeable target whose existing text does not parse is reported as MergeSkipped and left byte
// for byte.
TEST_F(RenderToTarget, UnparsableMergeableFileIsSkippedAndKept) {
  const fs::path target = path("settings.json");
  dir_.write("settings.json", "{ not json");
  const FileOutcome outcome = run(target, {.value = R"({"a": 2})"});
  const auto* skipped = std::get_if<FileOutcome::MergeSkipped>(&outcome.value);
  ASSERT_NE(skipped, nullptr);
  EXPECT_EQ(skipped->reason, "failed to parse existing JSON");
  EXPECT_EQ(test::read_file(target), "{ not json");
}

TEST_F(RenderToTarget, DryRunPlansWithoutWriting) {
  const fs::path target = path("out/a.md");
  // A dry run returns the content it would write inside a Planned outcome and creates no file.
  const FileOutcome outcome = run(target, {.dry_run = DryRun::yes});
  const auto* planned = std::get_if<FileOutcome::Planned>(&outcome.value);
  ASSERT_NE(planned, nullptr);
  EXPECT_EQ(planned->content, "rendered");
  EXPECT_FALSE(fs::exists(target));
}

// A link left by a link-mode deploy must not carry the rendering into the sources.
TEST_F(RenderToTarget, LinkIntoTheApplicationDirectoryIsReplacedByAFile) {
  // Skips the test where the platform cannot create links.
  FENNOWICK_SKIP_WITHOUT_LINKS();
  const fs::path source = dir_.write(".fennowick/skills/s/SKILL.md", "source text");
  const fs::path target = path("out/SKILL.md");
  fs::create_directories(target.parent_path());
  test::make_link(source, target);
  // The link already points to the rendering source. The record equals the rendering, and the
  // link's content differs from it, yet the outcome is Written: the link is replaced by a regular
  // file rather than kept as edited, and the source keeps its text.
  link_source_ = source;
  const FileOutcome outcome = run(target, {.cached = entry_for("rendered", target)});
  EXPECT_TRUE(std::holds_alternative<FileOutcome::Written>(outcome.value));
  EXPECT_FALSE(utils::fs::is_link(target));
  EXPECT_EQ(test::read_file(target), "rendered");
  EXPECT_EQ(test::read_file(source), "source text");
}

// The registry's checksum of a template goes with it to rendering, wherever its text is read
// from: a text that fails it is never rendered.
TEST_F(RenderToTarget, AVouchedTemplateRendersOnlyWhenItPassesItsChecksum) {
  const fs::path target = path("out/a.md");
  // Maps the fixture's template path to a registry entry naming provider "alpha", file
  // "command.hbs", and the given checksum.
  const auto vouched = [&](std::string checksum) {
    return template_store::Vouches{{template_, {"alpha", "command.hbs", std::move(checksum)}}};
  };
  // A checksum that differs from the template text's hash makes the call fail, naming both hashes,
  // before any file is written.
  template_store::TemplateStore wrong(vouched(std::string(64, '0')));
  EXPECT_EQ(test::error_chain_of([&] { run(target, {.store = &wrong}); }),
            std::vector<std::string>{
                "Checksum mismatch for command.hbs (provider 'alpha'): expected " +
                std::string(64, '0') + ", got " + utils::hash::sha256_hex("{{{var.value}}}")});
  EXPECT_FALSE(fs::exists(target));
  // With the hash of the actual template text, the same call renders and writes.
  template_store::TemplateStore right(vouched(utils::hash::sha256_hex("{{{var.value}}}")));
  run(target, {.store = &right});
  EXPECT_EQ(test::read_file(target), "rendered");
}

TEST_F(RenderToTarget, LinkElsewhereIsWrittenThrough) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  const fs::path elsewhere = dir_.write("shared/a.md", "old");
  const fs::path target = path("out/a.md");
  fs::create_directories(target.parent_path());
  test::make_link(elsewhere, target);
  // A link that points outside the application directory stays a link, and the rendering lands in
  // the file it points to.
  run(target, {});
  EXPECT_TRUE(utils::fs::is_link(target));
  EXPECT_EQ(test::read_file(elsewhere), "rendered");
}

TEST_F(RenderToTarget, TemplateFailures) {
  struct Case {
    std::optional<std::string> setting;
    std::vector<std::string> chain;
  };
  // The missing template path is never created; broken.hbs is left unclosed, and binary.hbs holds
  // one byte that is not valid UTF-8.
  const std::string missing = (dir_.path() / "missing.hbs").string();
  const std::string broken = dir_.write("broken.hbs", "{{#if}}").string();
  const std::string binary = dir_.write("binary.hbs", "\xff").string();
  const Case cases[] = {
      {std::nullopt,
       {"Template config not found for provider alpha (template mode requires a template)"}},
      {missing, {"Template file not found for alpha provider at " + missing}},
      {binary, {"failed to read file in " + binary, "stream did not contain valid UTF-8"}},
  };
  for (const Case& c : cases) {
    const auto chain = test::error_chain_of([&] {
      // render_to_target is called directly because run() would replace the nullopt setting with
      // the fixture's template.
      render_to_target(templater_, {.provider = "alpha",
                                    .template_setting = c.setting,
                                    .target = path("a.md"),
                                    .var_context = Json::object(),
                                    .item_context = Json::object(),
                                    .cached = std::nullopt,
                                    .force = Force::no,
                                    .dry_run = DryRun::no,
                                    .sources = engine::sources::Sources(app()),
                                    .gate = gate_,
                                    .origin = utils::gate::Origin::user,
                                    .link_source = link_source_,
                                    .templates = store_,
                                    .policy = policy_,
                                    .staged = staged_});
    });
    EXPECT_EQ(chain, c.chain);
  }
  // A template that fails to compile gives two messages: the renderer's context, then the engine's
  // own message.
  const auto chain = test::error_chain_of([&] { run(path("a.md"), {.template_setting = broken}); });
  ASSERT_EQ(chain.size(), 2U);
  EXPECT_EQ(chain[0], "unable to render template content for provider 'alpha'");
  // The engine's message, naming the template by its setting.
  EXPECT_EQ(chain[1], test::error_message_of([&] { hbs::Template::compile("{{#if}}", broken); }));
  // A URL setting fails with a single message and no added context.
  EXPECT_EQ(
      test::error_chain_of([&] { run(path("a.md"), {.template_setting = "http://x/t"}); }).size(),
      1U);
}

TEST_F(RenderToTarget, TargetThatIsADirectoryFailsToWrite) {
  dir_.mkdir("out/dir.md");
  // Writing onto a directory fails, and the first message names the target path.
  const auto chain = test::error_chain_of([&] { run(path("out/dir.md"), {}); });
  ASSERT_EQ(chain.size(), 2U);
  EXPECT_EQ(chain[0], "failed to write file in " + path("out/dir.md").string());
}

}  // namespace
}  // namespace fennowick::templates::renderer
