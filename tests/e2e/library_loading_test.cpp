// Which shared libraries a run of the built binary loads, as the system loader reports them:
// libcurl and everything under it only once something is downloaded.
#include <string>
#include <string_view>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace fennowick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The loader's line about opening `file` ("file=NAME [n];  needed by ..." or "...
// dynamically loaded by ..."), empty when the trace has none.
std::string opening_line(const std::string& trace, std::string_view file) {
  const std::size_t at = trace.find("file=" + std::string(file) + " ");
  if (at == std::string::npos) return "";
  const std::size_t begin = trace.rfind('\n', at) + 1;  // npos + 1 is the start
  return trace.substr(begin, trace.find('\n', at) - begin);
}

// A run with the loader tracing the files it opens onto standard error.
RunResult traced_run(const std::vector<std::string>& args, const TempDir& dir) {
  // A proxy on a closed local port makes any download fail at once, without the network.
  const std::string closed = "http://127.0.0.1:1";
  return run_fennowick(args, {.cwd = dir.path(),
                              .env = {{"LD_DEBUG", "files"},
                                      {"LD_DEBUG_OUTPUT", std::nullopt},
                                      {"XDG_CONFIG_HOME", (dir.path() / "config").string()},
                                      {"ALL_PROXY", closed},
                                      {"all_proxy", closed},
                                      {"NO_PROXY", std::nullopt},
                                      {"no_proxy", std::nullopt}}});
}

TEST(LibraryLoading, AStartWithoutDownloadNeverOpensLibcurl) {
  TempDir dir;
  const RunResult result = traced_run({"--version"}, dir);
  EXPECT_EQ(result.status, 0);
  // The trace is there: the C library is always opened.
  ASSERT_THAT(opening_line(result.err, "libc.so.6"), HasSubstr("needed by")) << result.err;
  EXPECT_THAT(result.err, Not(HasSubstr("libcurl")));
}

TEST(LibraryLoading, TheProgramCarriesTheLibrariesThatHaveStaticArchives) {
  if (!FENNOWICK_CARRY_LIBS) GTEST_SKIP() << "configured with FENNOWICK_CARRY_LIBS=OFF";
  TempDir dir;
  const RunResult result = traced_run({"--version"}, dir);
  EXPECT_EQ(result.status, 0);
  ASSERT_THAT(opening_line(result.err, "libc.so.6"), HasSubstr("needed by")) << result.err;
  for (const char* carried :
       {"libcrypto", "libyaml-cpp", "libutf8proc", "libfmt", "libtomlplusplus"})
    EXPECT_THAT(result.err, Not(HasSubstr(carried))) << result.err;
  // The C++ runtime is still opened, for oneTBB alone, which has no static archive.
  EXPECT_THAT(opening_line(result.err, "libstdc++.so.6"), HasSubstr("needed by"));
  EXPECT_THAT(opening_line(result.err, "libstdc++.so.6"), Not(HasSubstr("fennowick")));
}

TEST(LibraryLoading, TheFirstDownloadOpensLibcurlAtRunTime) {
  TempDir dir;
  const RunResult result = traced_run({"providers"}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, HasSubstr("Remote template fetch failed for "));
  EXPECT_THAT(opening_line(result.err, "libcurl.so.4"), HasSubstr("dynamically loaded by"))
      << result.err;
}

}  // namespace
}  // namespace fennowick::test
