/*
 * Exercises the template variables layer: read_env turns .env files into a JSON object with
 * lower-cased keys, register_template adds one template to a Handlebars engine, var_context wraps
 * a value under "var", and make_templater combines a workspace's folders, env values and config
 * templates into a Templater. set_env_files and init_templater keep their results for the whole
 * process, so their test runs in a child process. Every other test builds its own Templater and
 * does not depend on any call order.
 */
#include "templates/variables.hpp"

#include <functional>
#include <string>
#include <vector>

#include <dotenv/parse.hpp>
#include <gtest/gtest.h>
#include <handlebars/engine.hpp>

#include "support/errors.hpp"
#include "support/fresh_process.hpp"
#include "support/temp_dir.hpp"
#include "templates/renderer.hpp"
#include "utils/error.hpp"
#include "utils/path.hpp"

namespace fennowick::templates::variables {
namespace {

using std::filesystem::path;
using utils::error::error_chain;

// Renders a template registered under a name, such as a config file from the application folder.
std::string render_name(const Templater& templater, std::string_view name) {
  return renderer::render(templater, renderer::TemplateSource::Name{name});
}

// Renders text given in place, against the same context that named templates use.
std::string render_text(const Templater& templater, std::string_view text) {
  return renderer::render(templater, renderer::TemplateSource::Inline{text});
}

// Each test gets its own temporary folder; app() is its .fennowick folder, and read_env reads the
// .env there when no files are listed.
class VariablesEnv : public ::testing::Test {
 protected:
  path app() const { return dir_.path() / ".fennowick"; }
  path write(const char* name, const char* text) const { return dir_.write(name, text); }

  test::TempDir dir_;
};

// Keys are lower-cased before merging, so Token and TOKEN are one key: "token" keeps the place of
// its first entry and takes the last value, "second".
TEST_F(VariablesEnv, KeysAreLowerCasedAndLaterValuesWinInPlace) {
  write(".fennowick/.env", "A=1\nToken=first\nAPP_NAME=demo\nTOKEN=second\n");
  EXPECT_EQ(read_env({}, app()).dump(), R"({"a":"1","token":"second","app_name":"demo"})");
}

// Once files are listed, the default .fennowick/.env is not read; SHARED from two.env overrides
// Shared from one.env, yet "shared" keeps its first place.
TEST_F(VariablesEnv, ListedFilesInOrderReplaceTheDefaultFile) {
  write(".fennowick/.env", "DEFAULT=yes\n");
  const std::vector<path> files = {write("one.env", "Shared=1\nONLY_ONE=a\n"),
                                   write("two.env", "SHARED=2\nONLY_TWO=b\n")};
  EXPECT_EQ(read_env(files, app()).dump(), R"({"shared":"2","only_one":"a","only_two":"b"})");
}

// With no default file, read_env gives an empty object rather than an error.
TEST_F(VariablesEnv, NoDefaultFileGivesNoValues) {
  dir_.mkdir(".fennowick");
  EXPECT_EQ(read_env({}, app()), Json::object());
  // A .env that cannot be opened counts as absent too.
  dir_.mkdir(".fennowick/.env");
  EXPECT_EQ(read_env({}, app()), Json::object());
}

// A listed file that is missing gives a chain of one message; a listed path that exists but can't
// be read as a file (here a folder) gives two, and the outer one names the path.
TEST_F(VariablesEnv, ListedFileErrors) {
  const path missing = dir_.path() / "missing.env";
  EXPECT_EQ(test::error_chain_of([&] { read_env(std::vector<path>{missing}, app()); }),
            std::vector<std::string>{"load env file '" + missing.string() + "': file not found"});

  const path directory = dir_.mkdir("dir.env");
  const auto unreadable =
      test::error_chain_of([&] { read_env(std::vector<path>{directory}, app()); });
  ASSERT_EQ(unreadable.size(), 2u);
  EXPECT_EQ(unreadable[0], "failed to read env file: " + directory.string());
}

// Parse errors are not wrapped: read_env's chain equals the one message dotenv::parse_file throws
// for the same file, whether the file is listed or read as the default.
TEST_F(VariablesEnv, MalformedEntryIsTheReadersOwnError) {
  const path listed = write("bad.env", "GOOD=1\n=nokey\n");
  const path fallback = write(".fennowick/.env", "=nokey\n");
  for (const path& file : {listed, fallback}) {
    const std::string reader_message = test::error_message_of([&] { dotenv::parse_file(file); });
    ASSERT_FALSE(reader_message.empty());
    // An empty list makes read_env fall back to .fennowick/.env, which is the malformed one here.
    const std::vector<path> files =
        file == listed ? std::vector<path>{listed} : std::vector<path>{};
    EXPECT_EQ(test::error_chain_of([&] { read_env(files, app()); }),
              std::vector<std::string>{reader_message});
  }
}

// A template syntax error and an unreadable template file both get the same outer message; a
// failed registration leaves no template under the name.
TEST(VariablesRegister, FailuresCarryTheRegistrationContext) {
  hbs::Engine engine;
  const auto parse = test::error_chain_of(
      [&] { register_template(engine, "t", TemplateInput::Inline{"{{#if}"}); });
  ASSERT_EQ(parse.size(), 2u);
  EXPECT_EQ(parse[0], "failed to register template. check for syntax errors");
  EXPECT_NE(parse[1].find("Parse error"), std::string::npos) << parse[1];

  const auto missing = test::error_chain_of(
      [&] { register_template(engine, "t", TemplateInput::File{"/nonexistent/config.toml"}); });
  ASSERT_FALSE(missing.empty());
  EXPECT_EQ(missing[0], "failed to register template. check for syntax errors");
  EXPECT_FALSE(engine.has_template("t"));
}

TEST(VariablesContext, VarContextWrapsTheValue) {
  // An absent value becomes null, and object keys keep their given order ("b" before "a") instead
  // of being sorted.
  EXPECT_EQ(var_context(std::nullopt).dump(), R"({"var":null})");
  EXPECT_EQ(var_context(Json::parse(R"({"b":1,"a":2})")).dump(), R"({"var":{"b":1,"a":2}})");
}

// A workspace whose application folder is .fennowick under the root.
utils::path::Workspace workspace_at(const path& root) {
  return {root, root / ".fennowick"};
}

// The context holds dir, env, command and skill. command.name and skill.name hold their own
// placeholder text, so rendering them gives the placeholder back unchanged. Both config.toml and
// local.config.toml are registered by name, and env.APP_NAME renders empty because the keys are
// lower case.
TEST(MakeTemplater, BuildsFromTheWorkspace) {
  test::TempDir dir;
  dir.write(".fennowick/.env", "APP_NAME=demo\n");
  dir.write(".fennowick/config.toml", "name = \"{{ env.app_name }}\"");
  dir.write(".fennowick/local.config.toml", "local = \"{{ env.APP_NAME }}\"");
  const Templater templater = make_templater(workspace_at(dir.path()), {});
  const std::string root = utils::path::generic_utf8(dir.path());
  EXPECT_EQ(templater.context().dump(),
            R"({"dir":{"workspace":")" + root + R"(","application":")" + root +
                R"(/.fennowick"},"env":{"app_name":"demo"},)"
                R"("command":{"name":"{{ command.name }}"},"skill":{"name":"{{ skill.name }}"}})");
  EXPECT_EQ(render_name(templater, "config.toml"), "name = \"demo\"");
  EXPECT_EQ(render_name(templater, "local.config.toml"), "local = \"\"");
  EXPECT_EQ(render_text(templater, "{{ command.name }}/{{ skill.name }}"),
            "{{ command.name }}/{{ skill.name }}");
}

// The same workspace is built twice: with the two listed files the last KEY wins and the default
// is ignored, and with an empty list only the default .env is read.
TEST(MakeTemplater, ListedEnvFilesReplaceTheDefaultOneAndNoneReadsIt) {
  test::TempDir dir;
  dir.write(".fennowick/.env", "FROM_DEFAULT=1\n");
  dir.write(".fennowick/config.toml", "");
  const std::vector<path> files = {dir.write("one.env", "KEY=one\n"),
                                   dir.write("two.env", "KEY=two\n")};
  EXPECT_EQ(make_templater(workspace_at(dir.path()), files).context()["env"].dump(),
            R"({"key":"two"})");
  EXPECT_EQ(make_templater(workspace_at(dir.path()), {}).context()["env"].dump(),
            R"({"from_default":"1"})");
}

// A missing config.toml makes the build fail with the registration message.
TEST(MakeTemplater, MissingConfigFails) {
  test::TempDir dir;
  dir.mkdir(".fennowick");
  const auto chain = test::error_chain_of([&] { make_templater(workspace_at(dir.path()), {}); });
  ASSERT_FALSE(chain.empty());
  EXPECT_EQ(chain[0], "failed to register template. check for syntax errors");
}

// Double braces HTML-escape the apostrophe as &#x27;, while triple braces insert the path exactly
// as it is.
TEST(MakeTemplater, ApostropheInWorkspaceIsEscapedOnlyByDoubleBraces) {
  test::TempDir dir;
  const path root = dir.mkdir("it's here");
  dir.write("it's here/.fennowick/config.toml", "");
  const Templater templater = make_templater(workspace_at(root), {});
  EXPECT_EQ(render_text(templater, "{{ dir.workspace }}"),
            utils::path::generic_utf8(dir.path()) + "/it&#x27;s here");
  EXPECT_EQ(render_text(templater, "{{{ dir.workspace }}}"), utils::path::generic_utf8(root));
}

// In a child: this checks the process's set-once cells, the env list and the templater.
TEST(TemplaterInit, BuildsOnceFromTheWorkspaceItIsGivenAndTheEnvList) {
  test::TempDir dir;
  test::TempDir other;
  dir.write(".fennowick/.env", "FROM_DEFAULT=1\n");
  const path listed = dir.write("listed.env", "KEY=listed\n");
  // set_env_files succeeds only on its first call. A failed init_templater leaves TEMPLATER empty,
  // so a retry can still build. Once built, later calls return the same object and read neither
  // the changed env file nor the changed config again.
  FENNOWICK_IN_FRESH_PROCESS({
    EXPECT_TRUE(set_env_files({listed}));
    EXPECT_FALSE(set_env_files({}));
    const utils::path::Workspace workspace = workspace_at(dir.path());
    // A failed build stores nothing: a later one succeeds once the file exists.
    const auto chain = test::error_chain_of([&] { init_templater(workspace); });
    ASSERT_FALSE(chain.empty());
    EXPECT_EQ(chain[0], "failed to register template. check for syntax errors");
    EXPECT_EQ(TEMPLATER.get(), nullptr);
    dir.write(".fennowick/config.toml", "{{ env.key }}");
    const Templater& first = init_templater(workspace);
    EXPECT_EQ(first.context()["env"].dump(), R"({"key":"listed"})");
    EXPECT_EQ(first.context()["dir"]["workspace"], utils::path::generic_utf8(dir.path()));
    EXPECT_EQ(render_name(first, "config.toml"), "listed");

    dir.write("listed.env", "KEY=changed\n");
    dir.write(".fennowick/config.toml", "changed");
    // Built once: a later call, for whatever workspace, gets the first one.
    const Templater& second = init_templater(workspace_at(other.path()));
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(render_name(second, "config.toml"), "listed");
  });
}

}  // namespace
}  // namespace fennowick::templates::variables
