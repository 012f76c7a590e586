// The orchestration and the jobs in this process, on a context built by hand: many items on
// the worker pool, one shared cache, no process-wide state.
#include "cli/deploy/features.hpp"

#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tbb/task_arena.h>

#include "engine/staged_writes.hpp"
#include "support/captured_log.hpp"
#include "support/errors.hpp"
#include "support/links.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"
#include "templates/helpers.hpp"
#include "templates/variables.hpp"
#include "utils/fs.hpp"

namespace fennowick::cli::deploy {
namespace {

namespace fs = std::filesystem;
using core::config::FeatureSettings;

constexpr int ITEMS = 60;

class DeployFeatures : public testing::Test {
 protected:
  test::TempDir dir;
  fs::path root = dir.path();
  fs::path app = root / ".fennowick";
  core::config::AppConfig config;
  templates::variables::Templater templater{[this] {
    hbs::Engine engine;
    templates::helpers::register_helpers(engine);
    return templates::variables::Templater(
        templates::variables::base_context(root, app, Json::object()), std::move(engine));
  }()};
  std::shared_ptr<SharedCache> cache = std::make_shared<SharedCache>();
  templates::template_store::TemplateStore store;
  templates::remote::FetchPolicy policy{"https://127.0.0.1:1/"};
  utils::gate::Gate gate{utils::gate::Bounds{.root = root, .source_trees = {app}}};
  engine::staged_writes::StagedWrites staged{gate};
  engine::sources::Sources sources{app};

  void SetUp() override {
    const std::string tpl = dir.write("command.hbs", "{{command.name}}: {{var.who}}").string();
    for (int i = 0; i < ITEMS; ++i) {
      dir.write(fmt::format(".fennowick/commands/c{}.md", i),
                fmt::format("---\nname: c{}\ndescription: d\n---\nbody", i));
      dir.write(fmt::format(".fennowick/skills/s{}/SKILL.md", i),
                fmt::format("---\nname: s{}\ndescription: d\n---\nbody", i));
      dir.write(fmt::format(".fennowick/skills/s{}/extra/tool.sh", i), "echo");
    }
    config.features = {"command", "skill"};
    config.targets = {"alpha", "beta"};
    config.variables = core::config::StringMap{{"who", "Ann"}};
    const std::string commands_target = (root / "out/{{command.name}}.md").string();
    core::config::Providers providers;
    providers["alpha"].commands = FeatureSettings{.template_ = tpl, .target = commands_target};
    providers["beta"].commands = FeatureSettings{.template_ = tpl, .target = commands_target};
    providers["alpha"].skills =
        FeatureSettings{.target = (root / ".alpha/{{skill.name}}/SKILL.md").string()};
    config.providers = std::move(providers);
  }

  DeployReport run(bool dry_run = false, const LinkProbe& link_probe = platform::link_privilege) {
    const std::optional<Json> variables = Json{{"who", "Ann"}};
    const DeployContext ctx{variables, config, templater, cache,  false, false,  dry_run,
                            app,       store,  policy,    staged, gate,  sources};
    return deploy_features(ctx, link_probe);
  }
};

TEST_F(DeployFeatures, WithoutThePrivilegeToLinkNothingIsWritten) {
  int probes = 0;
  const LinkProbe refused = [&] {
    ++probes;
    return std::make_error_code(std::errc::operation_not_permitted);
  };
  const std::string message = test::error_message_of([&] { run(false, refused); });
  EXPECT_NE(message.find("turn on developer mode"), std::string::npos) << message;
  EXPECT_NE(message.find("`[feature-maps.skill] mode = \"template\"` in config.toml"),
            std::string::npos)
      << message;
  EXPECT_EQ(probes, 1);
  // The commands come before the skills, and wait for the test as well.
  EXPECT_FALSE(fs::exists(root / "out"));
  EXPECT_FALSE(fs::exists(root / ".alpha"));
  EXPECT_TRUE(cache->cache.providers.empty());

  // A dry run makes no link, and the skills in template mode none either: neither asks.
  run(true, refused);
  config.feature_maps = core::config::FeatureMaps{
      {"skill", core::config::FeatureModeConfig{.mode = core::config::FeatureMode::template_}}};
  config.providers->at("alpha").skills->template_ = (root / "command.hbs").string();
  const DeployReport copies = run(false, refused);
  EXPECT_EQ(probes, 1);
  EXPECT_TRUE(copies.linked.empty());
  EXPECT_TRUE(fs::is_regular_file(root / ".alpha/s0/SKILL.md"));
}

TEST_F(DeployFeatures, EveryItemOfEveryKindOnThePool) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  const DeployReport first = run();
  // Per command: alpha writes, beta loses the path; per skill: SKILL.md and one extra link.
  EXPECT_EQ(first.written, static_cast<std::size_t>(3 * ITEMS));
  EXPECT_EQ(first.skipped, static_cast<std::size_t>(ITEMS));
  EXPECT_EQ(first.linked.size(), static_cast<std::size_t>(2 * ITEMS));
  for (int i = 0; i < ITEMS; ++i) {
    EXPECT_EQ(test::read_file(root / fmt::format("out/c{}.md", i)), fmt::format("c{}: Ann", i));
    EXPECT_TRUE(utils::fs::is_link(root / fmt::format(".alpha/s{}/extra/tool.sh", i)));
    EXPECT_NE(
        core::config::cache::get_entry(cache->cache, "alpha", "command", fmt::format("c{}", i)),
        nullptr);
  }
  EXPECT_EQ(cache->cache.providers.count("beta"), 0U);
  const DeployReport second = run();
  EXPECT_EQ(second.written, static_cast<std::size_t>(2 * ITEMS));
  EXPECT_EQ(second.skipped, static_cast<std::size_t>(2 * ITEMS));
}

TEST_F(DeployFeatures, DryRunPlanListsCommandsBeforeSkills) {
  const DeployReport plan = run(true);
  ASSERT_EQ(plan.plan.size(), static_cast<std::size_t>(4 * ITEMS));
  // Commands give a create and a skipped line each, skills two link lines each.
  for (std::size_t i = 0; i < plan.plan.size(); ++i) {
    const bool command = i < static_cast<std::size_t>(2 * ITEMS);
    EXPECT_EQ(plan.plan[i].action.value.index() == 3, !command) << i;
  }
  EXPECT_FALSE(fs::exists(root / "out"));
  EXPECT_TRUE(cache->cache.providers.empty());
}

TEST_F(DeployFeatures, AFailingJobKeepsWhatItWroteBeforeTheFailure) {
  // On one thread the units run in list order, which follows the folder's own order; the
  // last command's target is a folder, so every other command is written before it fails.
  std::string last;
  for (const auto& entry : fs::directory_iterator(app / "commands"))
    last = entry.path().stem().string();
  // Named as the target names it.
  const fs::path blocked = root / fmt::format("out/{}.md", last);
  fs::create_directories(blocked);
  std::vector<std::string> error;
  tbb::task_arena one_thread(1);
  one_thread.execute([&] { error = test::error_chain_of([&] { run(); }); });
  EXPECT_EQ(error,
            (std::vector<std::string>{fmt::format("failed to write file in {}", blocked.string()),
                                      "Is a directory"}));
  for (int i = 0; i < ITEMS; ++i) {
    const std::string name = fmt::format("c{}", i);
    if (name == last) continue;
    EXPECT_EQ(test::read_file(root / "out" / (name + ".md")), name + ": Ann");
    EXPECT_NE(core::config::cache::get_entry(cache->cache, "alpha", "command", name), nullptr);
  }
  EXPECT_EQ(test::temporaries_below(root), std::vector<fs::path>{});
}

TEST_F(DeployFeatures, CommandsSharingOneFileAreMergedOneAfterTheOther) {
  // Each command merges its own key into the same existing JSON file: a unit reads what the
  // units before it wrote, though their writes only land when the job ends, and units on other
  // threads wait for the file while one merges into it.
  const std::string tpl =
      dir.write("entry.hbs", "{\"{{command.name}}\": \"{{var.who}}\"}").string();
  (*config.providers)["alpha"].commands->template_ = tpl;
  (*config.providers).erase("beta");
  config.targets = {"alpha"};
  config.features = {"command"};
  for (const int threads : {1, tbb::this_task_arena::max_concurrency()}) {
    const fs::path shared = root / fmt::format("out/{}.json", threads);
    (*config.providers)["alpha"].commands->target = shared.string();
    dir.write(shared.lexically_relative(root).string(), "{\"user\": 1}");
    DeployReport report;
    tbb::task_arena arena(threads);
    arena.execute([&] { report = run(); });
    EXPECT_EQ(report.written, static_cast<std::size_t>(ITEMS));
    const Json merged = Json::parse(test::read_file(shared));
    EXPECT_EQ(merged.size(), static_cast<std::size_t>(ITEMS + 1)) << threads << merged.dump();
    EXPECT_EQ(merged.value("user", 0), 1);
    for (int i = 0; i < ITEMS; ++i)
      EXPECT_EQ(merged.value(fmt::format("c{}", i), ""), "Ann") << threads << " " << i;
  }
  EXPECT_EQ(test::temporaries_below(root), std::vector<fs::path>{});
}

TEST_F(DeployFeatures, ProvidersLinkingIntoOneFolderOnTwoThreadsBothSucceed) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  // The two providers' units of the one skill run on two threads and link the same 100 extra
  // files at once, again on every deploy.
  constexpr int FILES = 100;
  fs::remove_all(app / "skills");
  dir.write(".fennowick/skills/wide/SKILL.md", "---\nname: wide\ndescription: d\n---\nbody");
  for (int i = 0; i < FILES; ++i)
    dir.write(fmt::format(".fennowick/skills/wide/files/f{}.txt", i), "x");
  config.features = {"skill"};
  (*config.providers)["alpha"].skills =
      FeatureSettings{.target = (root / ".shared/{{skill.name}}/SKILL.md").string()};
  (*config.providers)["beta"].skills =
      FeatureSettings{.target = (root / ".shared/{{skill.name}}/BETA.md").string()};
  for (int round = 0; round < 15; ++round) {
    const DeployReport report = run();
    EXPECT_EQ(report.written, static_cast<std::size_t>(2 * (FILES + 1))) << round;
  }
  for (int i = 0; i < FILES; ++i)
    EXPECT_TRUE(utils::fs::is_link(root / fmt::format(".shared/wide/files/f{}.txt", i))) << i;
  EXPECT_EQ(test::temporaries_below(root), std::vector<fs::path>{});
}

TEST_F(DeployFeatures, ProviderWithoutTargetFailsBeforeItsJob) {
  (*config.providers)["beta"].commands->target.reset();
  EXPECT_EQ(test::error_chain_of([&] { run(); }),
            std::vector<std::string>{"Target config not found for provider beta"});
  EXPECT_FALSE(fs::exists(root / "out"));
}

// Link mode builds the source path from the skill's name: ".." anywhere in it is refused.
TEST_F(DeployFeatures, ALinkedSkillWhoseNameHoldsTwoDotsFails) {
  config.features = {"skill"};
  dir.write(".fennowick/skills/a..b/SKILL.md", "---\nname: a..b\ndescription: d\n---\nbody");
  EXPECT_EQ(test::error_chain_of([&] { run(); }),
            (std::vector<std::string>{"unable to resolve source path for symlink",
                                      "invalid skill name for source path"}));
  EXPECT_FALSE(test::entry_exists(root / ".alpha/a..b"));
}

// A name that fits alone but not with the extension the target adds is left out with a
// warning, for that provider only; everything else deploys.
TEST_F(DeployFeatures, ATargetNameNoFileSystemHoldsIsSkipped) {
  config.features = {"command"};
  // 230 bytes fit alone; with ".md" they pass what a write beside a temporary can hold.
  const std::string name(231, 'n');
  dir.write(".fennowick/commands/long.md", "---\nname: " + name + "\ndescription: d\n---\nbody");
  (*config.providers)["beta"].commands->target = (root / "beta/{{command.name}}").string();
  DeployReport report;
  const auto warnings = test::warnings_of([&] { report = run(); });
  // Spelt as the configured target renders it.
  const std::string target = (root / ("out/" + name + ".md")).string();
  EXPECT_EQ(warnings, std::vector<std::string>{"Skipping " + target +
                                               " for provider alpha: the name '" + name +
                                               ".md' is too long to write (234 bytes; at most "
                                               "233 for a file, 255 for a folder)"});
  EXPECT_EQ(report.written, static_cast<std::size_t>(2 * ITEMS + 1));
  EXPECT_EQ(test::read_file(root / "beta" / name), name + ": Ann");
  EXPECT_EQ(test::read_file(root / "out/c1.md"), "c1: Ann");
}

}  // namespace
}  // namespace fennowick::cli::deploy
