/*
 * Checks how preferences travel between ini text, a file on disk and a Preferences value, and how
 * single key=value overrides change one. Most checks start from a default Preferences, whose exact
 * text is kept here as the reference. Reading is lenient, keeping a default where a value does not
 * fit, while an override with a bad value is refused with an error text. The file tests work in
 * folders that they empty first and remove at the end.
 */
#include "shell/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace halveron::shell {
namespace {

namespace fs = std::filesystem;

// Every key fills eight columns, which is why editor is padded with two spaces: '=' then stands in
// column 9 and the value starts in column 10. The order of the lines counts too, since the text is
// compared as a whole.
constexpr const char* kDefaultIni =
    "lastfile=\n"
    "warnflag=T\nlablflag=T\nplotflag=F\nviewflag=T\noverflag=T\ntitlflag=T\nmarkflag=T\nwsldflag=F\n"
    "stndflag=T\ndsatflag=T\nsgmtflag=T\ndateflag=T\ncbarflag=T\nlistflag=T\nrptiflag=T\nrptfflag=T\n"
    "rptlflag=T\nrptcflag=T\nsensflag=F\ndeciflag=F\ngrafflag=T\nvoutflag=F\nvsenflag=F\nfileflag=T\n"
    "predcolr=bright red\nmarkcolr=bright red\nmeascolr=bright magenta\nstndcolr=bright green\n"
    "dsatcolr=bright cyan\nsgmtcolr=bright blue\n"
    "rptiflg1=A\nrptiflg2=A\nrptiflg3=A\nrptfflg1=A\nrptfflg2=A\n"
    "editor  =wordpad\n"
    "extnflag=1\n";

// Starts from the defaults and applies the lines on top, so a key that the text leaves out or gets
// wrong shows its default value.
Preferences from_ini(const std::string& text) {
  Preferences p;
  records::StringLines lines(text);
  apply_ini(p, lines);
  return p;
}

TEST(Preferences, DefaultFileTextByteForByte) { EXPECT_EQ(ini_text(Preferences{}), kDefaultIni); }

// A macro rather than a constant, because it is joined with neighbouring string literals in both
// the input and the expected path. It is 204 characters long, far beyond the 16 at which colours
// are cut.
#define LONG_NAME \
  "a_directory_name_of_fifty_characters_0123456789abc_a_directory_name_of_fifty_characters_0123456789abc_" \
  "a_directory_name_of_fifty_characters_0123456789abc_a_directory_name_of_fifty_characters_0123456789abc_"

TEST(Preferences, ReadingFollowsTheDefaultOfEachKey) {
  struct Case {
    const char* ini;
    bool (*holds)(const Preferences&);
    const char* why;
  };
  // A flag moves only away from its default: a lone F clears one that starts as T, and T sets one
  // that starts as F. So warnflag=F followed by warnflag=T ends false, as the second line has no
  // effect.
  const Case cases[] = {
      {"warnflag=f\n", [](const Preferences& p) { return p.warnflag; }, "only F clears a T default"},
      {"warnflag=False\n", [](const Preferences& p) { return p.warnflag; }, "F must stand alone"},
      {"warnflag=F\n", [](const Preferences& p) { return !p.warnflag; }, "F clears it"},
      {"warnflag=F\nwarnflag=T\n", [](const Preferences& p) { return !p.warnflag; }, "T never restores a T default"},
      {"sensflag=T\n", [](const Preferences& p) { return p.sensflag && p.grafflag && !p.plotflag; }, "one key, the rest default"},
      {"plotflag=t\n", [](const Preferences& p) { return !p.plotflag; }, "only T sets an F default"},
      {"predcolr=\n", [](const Preferences& p) { return p.predcolr == "bright red"; }, "blank colour keeps the default"},
      {"predcolr=a colour name far too long\n", [](const Preferences& p) { return p.predcolr == "a colour name fa"; },
       "colours cut to 16"},
      {"editor  =\n", [](const Preferences& p) { return p.editor == "wordpad"; }, "blank editor keeps the default"},
      {"editor  =kate -n\n", [](const Preferences& p) { return p.editor == "kate -n"; }, "editor taken"},
      {"editor=kate\n", [](const Preferences& p) { return p.editor == "wordpad"; }, "'=' in column 7 is another key"},
      {"rptiflg1=\n", [](const Preferences& p) { return p.rptiflg1.empty(); }, "blank letter"},
      {"rptiflg1=BC\n", [](const Preferences& p) { return p.rptiflg1 == "B"; }, "first character"},
      {"extnflag=3\n", [](const Preferences& p) { return p.extnflag == 3; }, "digit in column 10"},
      {"extnflag=x\n", [](const Preferences& p) { return p.extnflag == 1; }, "a letter is ignored"},
      {"lastfile=/data/river.dat\n", [](const Preferences& p) { return p.lastfile == "/data/river.dat"; }, "deck path"},
      {"lastfile=/d/" LONG_NAME "/r.dat\n",
       [](const Preferences& p) { return p.lastfile == "/d/" LONG_NAME "/r.dat"; }, "a long deck path kept whole"},
      {"LISTFLAG=F\nshort\n\n", [](const Preferences& p) { return p.listflag; }, "keys are case sensitive"},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds(from_ini(c.ini))) << c.why << ": " << c.ini;
}

TEST(Preferences, WrittenFileReadsBackAndReplacesTheOld) {
  const fs::path dir = fs::path(testing::TempDir()) / "preferences_roundtrip";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string ini = (dir / "halveron.ini").string();
  // The temporary stream closes at the end of this statement, so the old bytes are on disk before
  // the new file is written. Their length matters: if the old file were overwritten in place
  // without being cut, its tail would show in the comparison below.
  std::ofstream(ini) << "an old file that is much longer than the new one will be, " << std::string(4000, 'x');

  // Each value set here differs from its default, so a field lost in writing or reading cannot
  // pass unnoticed. The empty rptfflg2 checks that a blank letter survives and does not turn back
  // into A.
  Preferences p;
  p.lastfile = "/rivers/bayou.txt";
  p.sensflag = true;
  p.listflag = false;
  p.meascolr = "dark red";
  p.rptfflg2 = "";
  p.extnflag = 2;
  ASSERT_TRUE(write_preferences(p, ini));
  std::ifstream in(ini);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), ini_text(p));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file left";

  Preferences back = read_preferences(ini, false);
  // Comparing the two as ini text covers every key the file holds, including those left at their
  // defaults.
  EXPECT_EQ(ini_text(back), ini_text(p));
  fs::remove_all(dir);
}

TEST(Preferences, MissingFileIsCreatedOnlyWhenAsked) {
  const fs::path dir = fs::path(testing::TempDir()) / "preferences_missing";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string ini = (dir / "halveron.ini").string();
  EXPECT_EQ(ini_text(read_preferences(ini, false)), kDefaultIni);
  EXPECT_FALSE(fs::exists(ini));
  // Asked to create the file, it leaves an empty one and does not write the defaults into it,
  // hence the size of 0 below.
  read_preferences(ini, true);
  ASSERT_TRUE(fs::exists(ini));
  EXPECT_EQ(fs::file_size(ini), 0u);
  fs::remove_all(dir);
}

// Overrides are stricter than the file: sensflag=t, predcolr= and rptiflg1=AB are errors here,
// where a file line would be ignored or cut. The editor key also differs, being written without
// its padding.
TEST(Preferences, OverridesTakeValuesAsTheFileWritesThem) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"sensflag=T", true},   {"plotflag=F", true},   {"editor=vi", true},     {"predcolr=dark gray", true},
      {"extnflag=3", true},   {"rptiflg1=", true},    {"lastfile=", true},     {"sensflag=t", false},
      {"sensflag=yes", false}, {"sensflag", false},   {"nosuchkey=T", false},  {"extnflag=4", false},
      {"predcolr=", false},   {"rptiflg1=AB", false}, {"=T", false},           {"editor  =vi", false},
  };
  for (const Case& c : cases) {
    // A fresh value and error string for each case keep one refusal's message from being taken for
    // the next one's.
    Preferences p;
    std::string error;
    EXPECT_EQ(apply_override(p, c.text, error), c.ok) << c.text;
    EXPECT_EQ(error.empty(), c.ok) << c.text << ": " << error;
  }
  // Two overrides go into the same value to show that the second leaves the first in place, and
  // that a value may contain a space.
  Preferences p;
  std::string error;
  ASSERT_TRUE(apply_override(p, "sensflag=T", error));
  ASSERT_TRUE(apply_override(p, "editor=kate --new", error));
  EXPECT_TRUE(p.sensflag);
  EXPECT_EQ(p.editor, "kate --new");
}

}  // namespace
}  // namespace halveron::shell
