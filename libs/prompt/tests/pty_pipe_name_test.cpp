/*
 * Checks is_pty_pipe_name against a table of names, each paired with the expected answer. Every
 * accepted row has a leading backslash, an msys or cygwin prefix, a hex key, "pty" and a number,
 * then from-master or to-master, with "-nat" allowed after.
 */
#include <gtest/gtest.h>
#include <prompt/terminal.hpp>

namespace prompt::terminal {
namespace {

TEST(PtyPipeName, AcceptsOnlyTheMsysAndCygwinTerminalForm) {
  struct Case {
    const char* name;
    bool pty;
  };
  const Case cases[] = {
      {"\\msys-1888ae32e00d56aa-pty0-from-master", true},
      {"\\msys-1888ae32e00d56aa-pty12-to-master", true},
      {"\\cygwin-e022582115c10879-pty3-from-master", true},
      {"\\cygwin-e022582115c10879-pty3-to-master-nat", true},
      {"msys-1888ae32e00d56aa-pty0-from-master", false},    // no leading separator
      {"\\msys--pty0-from-master", false},                  // no hexadecimal key
      {"\\msys-1888ae32e00d56aa-ptyX-from-master", false},  // no terminal number
      {"\\msys-1888ae32e00d56aa-pty0-both-master", false},
      {"\\msys-1888ae32e00d56aa-pty0-from-slave", false},
      {"\\mingw-1888ae32e00d56aa-pty0-from-master", false},
      {"\\Device\\NamedPipe\\other", false},
      {"", false},
  };
  // Every row goes through the same EXPECT_EQ, so the name is streamed into the failure message to
  // show which row failed.
  for (const Case& c : cases)
    EXPECT_EQ(is_pty_pipe_name(c.name), c.pty) << c.name;
}

}  // namespace
}  // namespace prompt::terminal
