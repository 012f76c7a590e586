// The console a run shares with the shell that started it: the run shows UTF-8 there, and
// gives the console back its own code page when it ends.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "support/process.hpp"

namespace fennowick::test {
namespace {

TEST(ConsoleCodePage, ARunGivesTheConsoleBackItsCodePage) {
#ifndef _WIN32
  GTEST_SKIP() << "only a Windows console has a code page";
#else
  if (::GetConsoleOutputCP() == 0) ::AllocConsole();
  const UINT shells = ::GetConsoleOutputCP();
  if (shells == 0) GTEST_SKIP() << "no console to share with a run";
  // As cmd starts: the OEM code page of the United States.
  ASSERT_TRUE(::SetConsoleOutputCP(437));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, {"--bogus"}, {"config", "--cwd", "missing"}}) {
    const RunResult run = run_fennowick(args);
    EXPECT_NE(run.out + run.err, "") << args.front();
    EXPECT_EQ(::GetConsoleOutputCP(), 437u) << args.front();
  }
  ::SetConsoleOutputCP(shells);
#endif
}

}  // namespace
}  // namespace fennowick::test
