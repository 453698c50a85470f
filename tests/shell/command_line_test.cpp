/*
 * Drives the command-line entry point inside the test process: run() turns a literal argument list
 * into argv, captures both output streams and hands back the exit status. Help and version
 * requests must end with 0, an unknown command with 2.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

int run(std::initializer_list<const char*> args, std::string& out, std::string& err) {
  std::vector<char*> argv;
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  std::ostringstream o, e;
  int status = halveron::cli::command_line(static_cast<int>(argv.size()), argv.data(), o, e);
  out = o.str();
  err = e.str();
  return status;
}

TEST(CommandLine, VersionHelpAndUnknown) {
  std::string out, err;
  EXPECT_EQ(run({"halveron", "--version"}, out, err), 0);
  EXPECT_EQ(out, "HALVERON Version 1.15\n");
  EXPECT_EQ(run({"halveron", "--help"}, out, err), 0);
  EXPECT_NE(out.find("usage: halveron"), std::string::npos);
  EXPECT_EQ(run({"halveron", "--frobnicate"}, out, err), 2);
  EXPECT_NE(err.find("unknown command"), std::string::npos);
}

TEST(CommandLine, EachCommandHasItsOwnHelp) {
  std::string out, err;
  ASSERT_EQ(run({"halveron", "--help"}, out, err), 0);
  for (const char* command : {"run", "plot"}) {
    SCOPED_TRACE(command);
    EXPECT_NE(out.find(std::string("\n  ") + command + " "), std::string::npos) << "listed as a command: " << out;
    std::string own;
    ASSERT_EQ(run({"halveron", command, "--help"}, own, err), 0);
    // rfind with position 0 can match only at the very start, so nothing may be printed ahead of
    // the command's own usage line.
    EXPECT_EQ(own.rfind(std::string("usage: halveron ") + command + " DECK", 0), 0u) << own;
    EXPECT_EQ(err, "");
  }
}

}  // namespace
