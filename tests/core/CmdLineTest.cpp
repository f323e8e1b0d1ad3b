// The command line's matching rules.
#include "core/OCmdLine.h"

#include <gtest/gtest.h>

TEST(CmdLine, MatchingRules) {
  struct Case {
    std::vector<std::string> args;
    std::string name;
    int n;
    bool found;
    std::string value;
  } cases[] = {
      {{"-L"}, "l", 1, true, ""},
      {{"-server=alpha"}, "server", 1, true, "alpha"},
      {{"/SERVER=alpha"}, "server", 1, true, "alpha"},
      {{"-serveralpha"}, "server", 1, true, "alpha"},
      {{"-server=="}, "server", 1, true, "="},   // only one "=" is taken off
      {{"-server="}, "server", 1, true, ""},     // an empty value: the local server
      {{"-u=c:\\setup.ini"}, "u", 1, true, "c:\\setup.ini"},
      {{"-uc:\\setup.ini"}, "u", 1, true, "c:\\setup.ini"},
      {{"-load"}, "l", 1, true, "oad"},          // names match as prefixes
      {{"-se"}, "server", 1, false, ""},         // but a short argument never matches a long name
      {{"server=alpha"}, "server", 1, false, ""},
      {{"-"}, "l", 1, false, ""},
      {{"/"}, "", 1, false, ""},                 // a lone "/" is not a plain argument either
      {{"/home/ann/page.htm"}, "", 1, true, "/home/ann/page.htm"},  // an absolute path is a file
      {{"/home/ann/page.htm"}, "h", 1, false, ""},
      {{"/tmp/a=b.kwx", "-l"}, "", 1, true, "/tmp/a=b.kwx"},
      {{"/u=/tmp/setup.ini"}, "u", 1, true, "/tmp/setup.ini"},     // a path may follow a switch's "="
      {{"-u=a", "-u=b"}, "u", 2, true, "b"},
      {{"-u=a"}, "u", 2, false, ""},
      {{"-u=a", "-u=b"}, "u", 0, true, "a"},     // 0 counts as 1
      {{"-u=a", "-u=b"}, "u", -3, true, "a"},
      {{"a.kwx", "-l", "b.htm"}, "", 1, true, "a.kwx"},
      {{"a.kwx", "-l", "b.htm"}, "", 2, true, "b.htm"},
      {{"a.kwx", "-l", "b.htm"}, "", 3, false, ""},
      {{"", "x"}, "", 1, true, ""},              // an empty argument is a plain one
      {{"", "x"}, "", 2, true, "x"},
      {{"-httpsports=443", "-httpports=80"}, "httpports", 1, true, "80"},
      {{"-Skin"}, "SKIN", 1, true, ""},
      {{}, "l", 1, false, ""},
  };
  for (const auto& c : cases) {
    TCmdLine cmd(c.args);
    std::string value = "stale";
    EXPECT_EQ(cmd.FindParam(c.name, c.n, value), c.found) << c.name << " n=" << c.n;
    EXPECT_EQ(value, c.value) << c.name << " n=" << c.n;
  }
  EXPECT_TRUE(TCmdLine({"-L"}).HasSwitch("l"));
  EXPECT_TRUE(TCmdLine({"a.htm", "/skin"}).HasSwitch("skin"));
  EXPECT_FALSE(TCmdLine({"-se"}).HasSwitch("server"));
  EXPECT_FALSE(TCmdLine({"skin"}).HasSwitch("skin"));
}

TEST(CmdLine, ReadsTheProcessArgumentsAfresh) {
  TCmdLine cmd;
  // The test program was started without switches of ours.
  EXPECT_FALSE(cmd.HasSwitch("skin"));
  const std::vector<std::string> process = cmd.Arguments();
  cmd.SetArguments({"-skin"});
  EXPECT_TRUE(cmd.HasSwitch("skin"));
  cmd.UseProcessArguments();
  EXPECT_EQ(cmd.Arguments(), process);
  EXPECT_EQ(&CmdLine(), &CmdLine());
}
