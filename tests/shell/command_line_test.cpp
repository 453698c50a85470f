/*
 * Calls the command line inside the test process, with string streams in place of the terminal,
 * and checks the status and the text it leaves. `run` takes literal words and `run_words` takes
 * words put together at run time; both end in the same `command_line` call. The tables of refusals
 * add one fault to an otherwise complete command, so the message can only be about that fault.
 * Status 2 is expected for a faulty command line and status 1 for an input that cannot be read.
 * The last test goes one level down and gives `parse_arguments` an option list of its own.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"

namespace {

using halveron::cli::Command;

// The words are string literals behind a `const_cast`, so `command_line` must not write through
// `argv`. There is no null pointer after the last word, as there would be in `main`, so the count
// is the only limit. `out` and `err` are replaced, not appended to, which lets a test use the same
// strings for several calls.
int run(std::initializer_list<const char*> args, std::string& out, std::string& err) {
  std::vector<char*> argv;
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  std::ostringstream o, e;
  int status = halveron::cli::command_line(static_cast<int>(argv.size()), argv.data(), o, e);
  out = o.str();
  err = e.str();
  return status;
}

// `argv` points into the strings of `words`, which therefore have to stay alive and unchanged
// until the call returns.
int run_words(const std::vector<std::string>& words, std::string& out, std::string& err) {
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  std::ostringstream o, e;
  const int status = halveron::cli::command_line(static_cast<int>(argv.size()), argv.data(), o, e);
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
    // The line break, the two spaces and the space after the name tie the match to an entry in the
    // list of commands; the bare word "run" could also turn up in running text.
    EXPECT_NE(out.find(std::string("\n  ") + command + " "), std::string::npos) << "listed as a command: " << out;
    std::string own;
    ASSERT_EQ(run({"halveron", command, "--help"}, own, err), 0);
    // `rfind` from position 0 accepts the usage line only at the very start of the output.
    EXPECT_EQ(own.rfind(std::string("usage: halveron ") + command + " DECK", 0), 0u) << own;
    EXPECT_EQ(err, "");
  }
}

// Every command reads its words by the one convention; each row is a command with the
// arguments it needs and one of its single-valued options with a valid value.
TEST(CommandLine, OneConventionForEveryCommand) {
  // `args` holds what has to follow the command's name for the command to be complete; `option`
  // and `value` are kept apart so that the test can join them with a space or with '='.
  struct Row {
    std::vector<std::string> args;
    std::string option, value;
  };
  const std::map<std::string, Row> rows = {
      {"run", {{"d.dat"}, "--ini", "x.ini"}},
      {"plot", {{"d.dat", "--out", "g.png"}, "--record", "5"}},
      {"check", {{"d.dat"}, "--format", "json"}},
      {"calibrate", {{"d.dat", "--fit", "COXY"}, "--seed", "3"}},
      {"allocate", {{"d.dat", "--load", "L"}, "--rule", "each"}},
      {"uncertainty", {{"d.dat", "--spec", "r.unc"}, "--runs", "10"}},
      {"sensitivity", {{"d.dat", "--spec", "r.unc", "--method", "sobol"}, "--bootstrap", "10"}},
      {"replay", {{"d.dat"}, "--dir", "x"}},
  };
  for (const Command& c : halveron::cli::commands()) {
    SCOPED_TRACE(c.name);
    // A command added to `commands()` without a row here stops the test at this line, before
    // `rows.at` would throw.
    ASSERT_EQ(rows.count(c.name), 1u) << "every command has its row";
    const Row& row = rows.at(c.name);
    // The extra words go after the complete arguments. For `run` and "--frobnicate" the words are
    // "halveron run d.dat --frobnicate", and the first line of `err` has to be "halveron run:
    // unknown option '--frobnicate'". Later lines are left out of the comparison.
    const auto refused = [&](std::vector<std::string> extra, const std::string& message) {
      std::vector<std::string> words = {"halveron", c.name};
      words.insert(words.end(), row.args.begin(), row.args.end());
      words.insert(words.end(), extra.begin(), extra.end());
      std::string out, err;
      EXPECT_EQ(run_words(words, out, err), 2) << message;
      EXPECT_EQ(err.substr(0, err.find('\n')), "halveron " + std::string(c.name) + ": " + message);
    };
    refused({"--frobnicate"}, "unknown option '--frobnicate'");
    // The message names the option without the part from '=' on.
    refused({"--frobnicate=1"}, "unknown option '--frobnicate'");
    refused({"-x", "1"}, "unknown option '-x'");
    // Giving the same value again is refused as well, so the repetition counts and not a conflict.
    // The next line mixes the two spellings, as in "--ini=x.ini --ini x.ini", which have to count
    // as one option.
    refused({row.option, row.value, row.option, row.value}, row.option + " is given twice");
    refused({row.option + "=" + row.value, row.option, row.value}, row.option + " is given twice");
    // An empty value after '=' gets the same message as an option with nothing after it.
    refused({row.option + "="}, row.option + " needs a value");
    refused({row.option}, row.option + " needs a value");
    // The analyses over studies take several decks and networks; the other commands one.
    const bool study = std::string_view(c.name) == "uncertainty" || std::string_view(c.name) == "sensitivity" ||
                       std::string_view(c.name) == "calibrate" || std::string_view(c.name) == "allocate";
    if (!study) refused({"e.dat"}, "more than one deck given ('d.dat' and 'e.dat')");
  }
}

// The values of numeric options: out of range, overflowing or malformed is refused with the range,
// whichever way the value is given.
TEST(CommandLine, ValuesOutOfRangeAreRefusedWithTheRange) {
  const std::string seeds = "(a whole number from 0 to 18446744073709551615)";
  const std::string jobs = "(a number of threads from 0 to 1024, 0: one per core)";
  // The numbers sit just outside a limit or would wrap into the range. 18446744073709551616 is one
  // more than the largest 64-bit value. 4294967297 is 2^32 + 1 and would become 1, a valid number
  // of threads, if it were cut to 32 bits before the check. 99x100 misses the smallest width by
  // one.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"uncertainty", "d.dat", "--spec", "r.unc", "--runs", "1"}, "invalid value '1' of --runs (a whole number from 2 to 1000000)"},
      {{"uncertainty", "d.dat", "--spec", "r.unc", "--runs=1"}, "invalid value '1' of --runs (a whole number from 2 to 1000000)"},
      {{"uncertainty", "d.dat", "--spec", "r.unc", "--seed", "18446744073709551616"},
       "invalid value '18446744073709551616' of --seed " + seeds},
      {{"uncertainty", "d.dat", "--spec", "r.unc", "--seed=-1"}, "invalid value '-1' of --seed " + seeds},
      {{"calibrate", "d.dat", "--fit", "COXY", "--seed", "18446744073709551616"},
       "invalid value '18446744073709551616' of --seed " + seeds},
      {{"calibrate", "d.dat", "--fit", "COXY", "--jobs=1e3"}, "invalid value '1e3' of --jobs " + jobs},
      {{"allocate", "d.dat", "--load", "L", "--jobs", "-1"}, "invalid value '-1' of --jobs " + jobs},
      {{"allocate", "d.dat", "--load", "L", "--mos", "nan"}, "invalid value 'nan' of --mos (a number)"},
      {{"run", "d.dat", "--jobs", "4294967297"}, "invalid value '4294967297' of --jobs " + jobs},
      {{"plot", "d.dat", "--out", "g.png", "--size=99x100"},
       "invalid value '99x100' of --size (WxH, each from 100 to 20000 pixels)"},
      {{"check", "d.dat", "--format", "xml"}, "invalid value 'xml' of --format (use text or json)"},
      {{"sensitivity", "d.dat", "--spec", "r.unc", "--method=fast"}, "invalid value 'fast' of --method (use morris or sobol)"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args.back());
    std::vector<std::string> words = {"halveron"};
    words.insert(words.end(), args.begin(), args.end());
    std::string out, err;
    // The files named in the rows are not created by this test. Status 2 and not 1 is expected, so
    // the bad value has to be reported ahead of any trouble with reading them.
    EXPECT_EQ(run_words(words, out, err), 2);
    EXPECT_EQ(err.substr(0, err.find('\n')), "halveron " + args[0] + ": " + message);
  }
}

// An input that cannot be read ends every command alike: status 1, like a deck that
// does not exist, never 2, which is kept for the command line itself.
TEST(CommandLine, AnInputThatCannotBeReadIsStatusOne) {
  const std::string deck = std::string(HALVERON_SOURCE_DIR) + "/examples/cobb_river.dat";
  const std::string spec = std::string(HALVERON_SOURCE_DIR) + "/examples/cobb_river.unc";
  const std::string none = "/nonexistent-halveron-input/none";
  // The folder of the image exists, which leaves the network file as the only thing wrong in the
  // `plot` row.
  const std::string image = (std::filesystem::temp_directory_path() / "halveron-unwritten.png").string();
  // Each row has one input that is not there, and its other inputs come from the examples, so the
  // message shows which file the command stopped at. A missing deck has two wordings: `check` says
  // that it cannot read the deck, the analyses say DOES NOT EXIST.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"check", none + ".dat"}, "cannot read the deck"},
      {{"check", deck, "--obs", none + ".ovl"}, "cannot read the measured-data file"},
      {{"check", deck, "--sen", none + ".sen"}, "cannot read the sensitivity parameter file"},
      {{"calibrate", deck, "--fit", "COXY", "--obs", none + ".ovl"}, "cannot read the measured-data file"},
      {{"allocate", deck, "--load", "LOAD@21", "--obs", none + ".ovl"}, "cannot read the measured-data file"},
      {{"allocate", none + ".dat", "--load", "LOAD@21"}, "DOES NOT EXIST"},
      {{"uncertainty", deck, "--spec", spec, "--obs", none + ".ovl"}, "cannot read the measured-data file"},
      {{"uncertainty", deck, "--spec", none + ".unc"}, "cannot read the parameter distributions file"},
      {{"sensitivity", none + ".dat", "--spec", spec, "--method", "morris"}, "DOES NOT EXIST"},
      {{"sensitivity", deck, "--spec", none + ".unc", "--method", "morris"}, "cannot read the parameter distributions file"},
      {{"run", deck, "--ini", none + ".ini"}, "cannot read the preferences file"},
      {{"run", none + ".net"}, "cannot read the network file"},
      {{"plot", none + ".net", "--reach", "COBB", "--out", image}, "cannot read the network file"},
      {{"check", none + ".net"}, "cannot read the network file"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args[0] + " " + args.back());
    std::vector<std::string> words = {"halveron"};
    words.insert(words.end(), args.begin(), args.end());
    std::string out, err;
    EXPECT_EQ(run_words(words, out, err), 1);
    EXPECT_NE(err.find(message), std::string::npos) << err;
  }
}

// What the parser hands a command: both spellings of a value alike, repeated options in order,
// a negative number as a value, and "--" before a deck that starts with a dash.
TEST(CommandLine, ArgumentsSortedByOption) {
  using namespace halveron::cli;
  const OptionSpec options[] = {{"--runs", Arity::single}, {"--set", Arity::repeated}, {"--force", Arity::flag},
                                {"--standard", Arity::single}};
  // "--set=b=2" has to be cut at its first '=' only, which leaves the value "b=2". "-1" follows an
  // option that takes a value and so is not read as an option, and "--" makes "-deck.dat" the
  // deck.
  const std::vector<std::string_view> words = {"--runs=10", "--set",      "a=1",  "--set=b=2", "--standard",
                                               "-1",        "--force",    "--",   "-deck.dat"};
  Arguments args;
  std::string error;
  ASSERT_TRUE(parse_arguments(words, options, args, error)) << error;
  EXPECT_EQ(args.value("--runs"), "10");
  EXPECT_EQ(args.values("--set"), (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_EQ(args.value("--standard"), "-1");
  EXPECT_TRUE(args.given("--force"));
  EXPECT_EQ(args.deck, "-deck.dat");

  Arguments spaced;
  const std::vector<std::string_view> same = {"d.dat", "--runs", "10"};
  ASSERT_TRUE(parse_arguments(same, options, spaced, error));
  EXPECT_EQ(spaced.value("--runs"), "10");
  EXPECT_FALSE(spaced.given("--force"));

  Arguments flagged;
  const std::vector<std::string_view> flag_value = {"d.dat", "--force=yes"};
  // A flag is refused when a value is joined to it with '=', even a value that seems to agree with
  // it.
  EXPECT_FALSE(parse_arguments(flag_value, options, flagged, error));
  EXPECT_EQ(error, "--force takes no value");

  // A command taking a study keeps every input word in order, the options between them.
  Arguments study;
  const std::vector<std::string_view> inputs = {"JULY.dat", "--runs", "5", "RIVER.net", "--", "-SEPT.dat"};
  // With several inputs allowed, "5" still belongs to `--runs` and does not join the inputs.
  // `deck` is the first input, so code that needs one deck can go on using it.
  ASSERT_TRUE(parse_arguments(inputs, options, study, error, true, InputCount::several)) << error;
  EXPECT_EQ(study.inputs, (std::vector<std::string>{"JULY.dat", "RIVER.net", "-SEPT.dat"}));
  EXPECT_EQ(study.deck, "JULY.dat");
  EXPECT_EQ(study.value("--runs"), "5");
}

}  // namespace
