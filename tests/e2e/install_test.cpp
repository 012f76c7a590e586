// `make install`'s rules: the build installed into a folder of its own, its completion scripts
// found there by the shells.
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace fennowick::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST(Install, PutsTheProgramAndItsCompletionScriptsWhereTheShellsLook) {
  TempDir dir;
  const fs::path stage = dir.mkdir("stage");
  // A packager's staging folder in front of the prefix.
  const auto install =
      run_process({FENNOWICK_CMAKE, "--install", FENNOWICK_BUILD_DIR, "--prefix", "/opt/fw"},
                  {.env = {{"DESTDIR", stage.string()}}});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  const fs::path prefix = stage / "opt/fw";
  for (const char* file :
       {"bin/fennowick", "share/bash-completion/completions/fennowick",
        "share/zsh/site-functions/_fennowick", "share/fish/vendor_completions.d/fennowick.fish"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  }
  EXPECT_EQ(run_process({(prefix / "bin/fennowick").string(), "--version"}).out, "0.1.3\n");
  EXPECT_THAT(read_file(prefix / "share/zsh/site-functions/_fennowick"),
              HasSubstr("#compdef fennowick"));
  EXPECT_THAT(read_file(prefix / "share/fish/vendor_completions.d/fennowick.fish"),
              HasSubstr("complete -c fennowick"));

  // bash-completion loads a command's script on first use from the data folders, of which
  // /usr/local/share is one by default: here the prefix's own.
  const std::string program = "PATH='" + (prefix / "bin").string() +
                              "':$PATH\n"
                              "source /usr/share/bash-completion/bash_completion\n"
                              "__load_completion fennowick || exit 3\n"
                              "COMP_WORDS=(fennowick skills '')\n"
                              "COMP_CWORD=2\n"
                              "_fennowick fennowick '' skills\n"
                              "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  const auto completed = run_process({"/bin/bash", "--norc", "--noprofile", "-c", program},
                                     {.cwd = dir.path(),
                                      .env = {{"HOME", dir.path().string()},
                                              {"XDG_DATA_HOME", (dir.path() / "data").string()},
                                              {"XDG_DATA_DIRS", (prefix / "share").string()}}});
  EXPECT_EQ(completed.status, 0) << completed.err;
  EXPECT_EQ(completed.out, "new\nrm\nls\nhelp\n") << completed.err;
}

}  // namespace
}  // namespace fennowick::test
