// `halveron allocate` on the example deck: what it prints and writes, what it refuses, and that
// it writes nothing when it refuses.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/analysis/standard.h"
#include "engine/run/model_run.h"
#include "graphics/measured_data.h"
#include "support/file_text.h"

namespace {

namespace fs = std::filesystem;
namespace graphics = halveron::graphics;

using halveron::test_support::read_file;

// Runs the built program through a shell in a scratch folder and judges it from outside: by exit
// status, printed text and the files left behind. SetUp() fills the folder with the two example
// decks and their .ovl files, allocate() runs one command there and reloads `out` and `err`, and
// the tests read the written files back with read_file(). Each allocate() replaces `out` and
// `err`, so a test checks them before its next call. Written files stay until TearDown(), so runs
// within one test see each other's outputs, which the overwrite test relies on. The last three
// tests compare the output with blocks of the user's guide.
struct AllocateCommand : ::testing::Test {
  // The process id keeps test processes running at once apart, and the test name keeps the tests
  // of one process apart.
  fs::path dir = fs::temp_directory_path() /
                 ("allocate_command_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::string out, err;

  // The .ovl files go beside the decks because a deck names its own measured-data file. copy_file
  // throws when the source is absent or the target exists, so the test fails here rather than
  // running on half a folder.
  void SetUp() override {
    fs::create_directories(dir);
    for (const char* name : {"cobb_river", "cobb_river_winter"}) {
      for (const char* ext : {".dat", ".ovl"}) {
        fs::copy_file(fs::path(HALVERON_SOURCE_DIR) / "examples" / (std::string(name) + ext), dir / (std::string(name) + ext));
      }
    }
  }
  // Runs after a failed ASSERT too, since that only returns from the test body.
  void TearDown() override { fs::remove_all(dir); }

  // `cobb_river.dat` is already the first argument, so `args` that begin with another deck make a
  // study of two decks. `args` reach the shell unquoted, which is what splits them into options.
  int allocate(const std::string& args) {
    // The cd comes first so that relative names in `args` and the two redirections land in the
    // scratch folder. Without a display and with Qt's offscreen platform, the plots are drawn on
    // machines that have no screen.
    const std::string command = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen '" +
                                HALVERON_BINARY + "' allocate cobb_river.dat " + args + " >out.txt 2>err.txt";
    // std::system gives a wait status, not the exit code: on Linux an exit with 2 arrives as 512,
    // hence the macros below. A run that did not exit normally becomes -1, a status no test
    // expects.
    const int status = std::system(command.c_str());
    out = read_file(dir / "out.txt");
    err = read_file(dir / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(AllocateCommand, WritesTheDeckTheTableAndTheGraph) {
  ASSERT_EQ(allocate("--load LOAD@21,LOAD@8 --mos 10 --out allocated.dat --csv table.csv --plot do.png"), 0) << err;
  // The deck's own measured-data file gives the standards: 5 mg/L above the fall line.
  EXPECT_NE(out.find("binding junction 28 at river mile 13.50: DO 5.000 mg/L against the standard 5.00 mg/L"),
            std::string::npos)
      << out;

  const std::string csv = read_file(dir / "table.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "label,group,river_mile,flow_cfs,conc_before,conc_allowed,conc_with_mos,load_before_lb_day,"
            "load_allowed_lb_day,load_with_mos_lb_day");
  // The leading newline ties the match to the start of a row. The text stops before conc_allowed,
  // the first computed column, so only values taken from the deck are pinned.
  EXPECT_NE(csv.find("\nLOAD@21,CBOD,21,18,45,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\nLOAD@8,NH3,8,12,6,"), std::string::npos) << csv;
  // The header and four rows: two loads, each in the groups CBOD and NH3.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5);

  // Only the concentration columns of the four cards differ from the input.
  std::istringstream a(read_file(dir / "cobb_river.dat")), b(read_file(dir / "allocated.dat"));
  std::string p, q;
  int changed = 0;
  while (std::getline(a, p)) {
    ASSERT_TRUE(std::getline(b, q));
    if (p == q) continue;
    ++changed;
    // With the next check this leaves only the ten characters from index 30 to 39 free to differ,
    // so a value written one column off fails. substr(40) throws on a line shorter than 40
    // characters, which also fails the test.
    EXPECT_EQ(p.substr(0, 30), q.substr(0, 30));
    EXPECT_EQ(p.substr(40), q.substr(40));
  }
  // The loop ends with the input deck, so this catches lines added at the end of the written one.
  EXPECT_FALSE(std::getline(b, q));
  EXPECT_EQ(changed, 4);
  EXPECT_GT(fs::file_size(dir / "do.png"), 1000u);
}

// With every load on its own, each own factor holds only with the other loads as in the deck;
// what is written holds the standards with all of them at their combined factors.
TEST_F(AllocateCommand, EachRuleWritesADeckThatMeetsTheStandardsWithEveryLoad) {
  ASSERT_EQ(allocate("--load LOAD@21,LOAD@8 --rule each --out allocated.dat --csv table.csv --plot do.svg"), 0) << err;
  EXPECT_NE(out.find("LOAD@21: own factor "), std::string::npos) << out;
  // The `0.` requires a common multiplier below one: the factors found one load at a time are too
  // generous once all the loads are raised together.
  EXPECT_NE(out.find("  together: every own factor times 0."), std::string::npos) << out;
  EXPECT_NE(out.find("LOAD@8: combined factor "), std::string::npos) << out;

  // From here the written deck is run again in this process and held against the deck's own
  // standards, so the check does not depend on the numbers the command printed.
  graphics::MeasuredData obs;
  graphics::ObsSource source;
  source.overlay_file = (dir / "cobb_river.ovl").string();
  int problems = 0;
  graphics::read_observations(obs, source, problems);
  ASSERT_EQ(problems, 0);
  std::string error;
  const auto deck = halveron::engine::Deck::read(dir / "allocated.dat", error);
  ASSERT_TRUE(deck) << error;
  const halveron::engine::RunResult r = halveron::engine::run(*deck, {});
  ASSERT_TRUE(r.ok);
  // One entry per junction, NaN where no standard applies. The 5 has to be the same here and in
  // value(5, j) below, or the standards would be compared with another quantity.
  const std::vector<double> standard =
      halveron::engine::junction_standards(r.profiles, halveron::engine::standards_of(obs), 5);
  // Starts far above the upper bound checked below: if no junction had a standard it would stay
  // 100 and fail that check, so the test cannot pass without comparing anything.
  float closest = 100.0f;
  // Junctions count from 1 in the profiles and from 0 in the vector, hence j - 1.
  for (int j = 1; j <= r.profiles.points; ++j) {
    const double s = standard[static_cast<std::size_t>(j - 1)];
    if (!std::isnan(s)) closest = std::min(closest, r.profiles.value(5, j) - static_cast<float>(s));
  }
  EXPECT_GE(closest, 0.0f);
  EXPECT_LT(closest, 0.001f);  // and no more than that: it binds
  // The table is the written deck's.
  const std::string csv = read_file(dir / "table.csv");
  EXPECT_NE(csv.find("\nLOAD@21,CBOD,21,18,45,"), std::string::npos) << csv;
  // SVG is text, so the label of the binding point can be searched for, unlike in the PNG of the
  // test above.
  EXPECT_NE(read_file(dir / "do.svg").find("binding: mile"), std::string::npos);
}

TEST_F(AllocateCommand, ReplacesOnlyWhenForcedAndNeverTheDeck) {
  ASSERT_EQ(allocate("--load LOAD@21 --out allocated.dat"), 0) << err;
  // A marker in place of the first result shows any later write, even one that would produce the
  // same deck. The temporary stream closes at the end of the statement, so the text is on disk
  // before the next run.
  std::ofstream(dir / "allocated.dat") << "mine\n";
  EXPECT_EQ(allocate("--load LOAD@21 --out allocated.dat"), 2);
  EXPECT_NE(err.find("allocated.dat exists (--force replaces it)"), std::string::npos) << err;
  EXPECT_EQ(read_file(dir / "allocated.dat"), "mine\n");
  EXPECT_EQ(allocate("--load LOAD@21 --out allocated.dat --force"), 0) << err;
  EXPECT_NE(read_file(dir / "allocated.dat"), "mine\n");
  const std::string deck = read_file(dir / "cobb_river.dat");
  // --force covers earlier outputs but not the input deck, whose text is compared with the copy
  // taken just before.
  EXPECT_EQ(allocate("--load LOAD@21 --out cobb_river.dat --force"), 2);
  EXPECT_NE(err.find("will not write over the input deck"), std::string::npos) << err;
  EXPECT_EQ(read_file(dir / "cobb_river.dat"), deck);
}

TEST_F(AllocateCommand, RefusesWithAMessageAndWritesNothing) {
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  // Status 2 marks a request that is wrong in itself; status 1 a file that cannot be read or a
  // search without an answer. With --standard 9 even factor 0 falls short, and with --max-factor
  // 1.1 the standard still holds at the upper end, so neither range contains the factor sought.
  const Case cases[] = {
      {"", 2, "--load LABEL[,LABEL...] is required"},
      {"--load LOAD", 2, "load 'LOAD' is at several river miles (30, 24, 21, 17.5, 13, 8): name one as LOAD@MILE"},
      {"--load STP1", 2, "no load card is labelled 'STP1'"},
      {"--load LOAD@21 --groups NBOD", 2, "group 'NBOD' is not in the deck"},
      {"--load LOAD@21 --rule some", 2, "invalid value 'some' of --rule"},
      {"--load LOAD@21 --mos x", 2, "invalid value 'x' of --mos"},
      {"--load LOAD@21 --plot do.gif", 2, "unknown image format of"},
      {"--load LOAD@21 --obs none.ovl", 1, "cannot read the measured-data file "},
      {"--load LOAD@21 --plot none/do.png", 2, "the folder "},
      {"--load LOAD@21 --load LOAD@8 --plot do.png --plot do.svg", 2, "--plot is given twice"},
      {"--load LOAD@21 --groups CBOD,DO", 2,
       "group 'DO' is not an oxygen-demanding load: the groups allocated are CBOD, NBOD and NH3"},
      {"--load LOAD@21 --standard -1", 2, "the DO standard -1 mg/L is out of range: a DO standard is above 0 mg/L"},
      {"--load LOAD@21 --max-factor 1e40", 2, "the maximum factor 1e+40 is out of range: the factors lie from 0 to 1e+06"},
      {"--load LOAD@21 --standard 9", 1, "LOAD@21: the standard is not met even at the minimum factor 0"},
      {"--load LOAD@21 --max-factor 1.1", 1, "LOAD@21: the standard is met even at the maximum factor 1.1"},
      {"--load LOAD@21,LOAD@8 --rule removal --raw LOAD@21=250", 2,
       "the removal rule needs the raw concentration of load 'LOAD@8' in CBOD: give --raw LOAD@8=MG_L"},
      {"--load LOAD@21 --rule removal --raw LOAD@21", 2, "invalid value 'LOAD@21' of --raw"},
      {"--load LOAD@21 --tmdl table.csv", 2, "two outputs name the same file"},
  };
  // The outputs appended here take part in the cases: `--tmdl table.csv` clashes with this --csv,
  // and the first case gets its outputs but no --load.
  for (const Case& c : cases) {
    EXPECT_EQ(allocate(c.args + " --out allocated.dat --csv table.csv"), c.status) << c.args;
    // Only the start of the message is matched, so that a tail such as a full path may follow.
    EXPECT_NE(err.find("halveron allocate: " + c.message), std::string::npos) << c.args << ": " << err;
    // The cases share one folder, so a file written by one of them makes the later ones fail too;
    // the first failure reported is the one to look at.
    EXPECT_FALSE(fs::exists(dir / "allocated.dat")) << c.args;
    EXPECT_FALSE(fs::exists(dir / "table.csv")) << c.args;
  }
}

// The lines in which two texts differ, as pairs; the texts have as many lines.
std::vector<std::pair<std::string, std::string>> changed_lines(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::vector<std::pair<std::string, std::string>> changed;
  std::string p, q;
  while (std::getline(x, p)) {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so do
    // not compile in a function that returns one.
    EXPECT_TRUE(std::getline(y, q));
    if (p != q) changed.emplace_back(p, q);
  }
  EXPECT_FALSE(std::getline(y, q));
  return changed;
}

// Summer and winter decks of the river allocated as one, each held to the standards of its
// own measured data: the factor is the summer deck's, which binds; the winter deck keeps
// room, and both decks are written with the one factor.
TEST_F(AllocateCommand, SummerAndWinterDecksAreAllocatedTogether) {
  // The summer deck alone comes first, to get the factor that the study must reproduce.
  ASSERT_EQ(allocate("--load LOAD@21,LOAD@8"), 0) << err;
  // Cuts from the first "factor " up to the next comma, so the word and its number are kept as
  // printed and can be searched for in the study's output.
  const std::string summer = out.substr(out.find("factor "), out.find(',', out.find("factor ")) - out.find("factor "));
  // Has to exist before the run: a missing --out-dir is refused, as the study's refusal test
  // shows.
  fs::create_directory(dir / "permits");
  ASSERT_EQ(allocate("cobb_river_winter.dat --load LOAD@21,LOAD@8 --mos 10 --csv c.csv --tmdl t.csv --out-dir permits"),
            0)
      << err;
  EXPECT_NE(out.find("LOAD@21,LOAD@8: " + summer + ","), std::string::npos) << summer << "\n" << out;
  EXPECT_NE(out.find("  deck cobb_river, binding junction 28 at river mile 13.50: DO 5.000 mg/L"), std::string::npos) << out;
  EXPECT_NE(out.find("  deck cobb_river_winter, closest to the standard: junction "), std::string::npos) << out;

  const std::string csv = read_file(dir / "c.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "deck,label,group,river_mile,flow_cfs,conc_before,conc_allowed,conc_with_mos,load_before_lb_day,"
            "load_allowed_lb_day,load_with_mos_lb_day,closest_junction,closest_river_mile,closest_do,closest_standard,binds");
  EXPECT_NE(csv.find("\ncobb_river,LOAD@21,CBOD,21,18,45,"), std::string::npos) << csv;
  // The summer deck's closest point ends its row: junction 28, mile 13.5, DO 5 against standard 5,
  // binding.
  EXPECT_NE(csv.find(",28,13.5,5,5,true\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\ncobb_river_winter,LOAD@8,NH3,8,12,6,"), std::string::npos) << csv;
  // The header and eight rows: two decks, two loads, two groups.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 9);
  // The first 40 characters, which end inside `lb_day`; they show that a study puts a deck column
  // before the columns of a single deck's table.
  EXPECT_EQ(read_file(dir / "t.csv").substr(0, 40), "deck,group,share,source,river_mile,lb_da");

  // Each deck written as its file with the four concentrations changed, and the same four.
  std::vector<std::pair<std::string, std::string>> edits[2];
  int k = 0;
  for (const char* name : {"cobb_river", "cobb_river_winter"}) {
    edits[k] = changed_lines(read_file(dir / (std::string(name) + ".dat")), read_file(dir / "permits" / (std::string(name) + ".allocated.dat")));
    // ASSERT, because the last loop indexes four entries in both lists.
    ASSERT_EQ(edits[k].size(), 4u) << name;
    for (const auto& [before, after] : edits[k]) EXPECT_EQ(before.substr(0, 30), after.substr(0, 30)) << name;
    ++k;
  }
  // Whole cards are compared, so both decks must carry the same concentrations to the last digit
  // and not just about the same factor.
  for (std::size_t e = 0; e < 4; ++e) EXPECT_EQ(edits[0][e].second, edits[1][e].second);
}

// The permit's load table, printed and written: per group, its shares add up to the
// capacity in the CSV and, to the printout's two decimals, on the terminal.
TEST_F(AllocateCommand, LoadTableAddsUpToTheCapacityPrintedAndWritten) {
  ASSERT_EQ(allocate("--load LOAD@21,LOAD@8 --mos 10 --csv loads.csv --tmdl tmdl.csv"), 0) << err;
  std::istringstream csv(read_file(dir / "tmdl.csv"));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "group,share,source,river_mile,lb_day,kg_day");
  std::map<std::string, double> sums, capacity;
  std::map<std::string, int> shares;
  while (std::getline(csv, line)) {
    std::vector<std::string> f;
    std::stringstream fields(line);
    // Empty fields in the middle of a row are kept, so a capacity row, which has no source and no
    // river mile, still splits into six.
    for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
    ASSERT_EQ(f.size(), 6u) << line;
    // 0.45359237 kg is the pound by definition. Both columns are rounded, hence the tolerance:
    // 1510.2080 lb/day is 685.0188 kg/day.
    EXPECT_NEAR(std::stod(f[5]), std::stod(f[4]) * 0.45359237, 1e-3) << line;
    // The capacity is the total the other rows must reach, so it stays out of the sum. Shares are
    // counted under group and share joined, such as `CBODWLA`.
    if (f[1] == "capacity") capacity[f[0]] = std::stod(f[4]);
    else sums[f[0]] += std::stod(f[4]), ++shares[f[0] + f[1]];
  }
  ASSERT_EQ(capacity.size(), 2u);
  for (const auto& [group, total] : capacity) EXPECT_NEAR(sums[group], total, 1e-3) << group;
  // Two allocated plants, the four other load cards and the nonpoint load, one margin.
  EXPECT_EQ(shares["CBODWLA"], 2);
  EXPECT_EQ(shares["CBODLA"], 5);
  EXPECT_EQ(shares["CBODMOS"], 1);
  // 1510.2080 / (140 x 2) = 5.3936 lb/day for each cfs and mg/L, the factor between flow times
  // concentration and load.
  EXPECT_NE(read_file(dir / "tmdl.csv").find("CBOD,LA,LOAD@30,30,1510.2080,"), std::string::npos);  // 140 cfs at 2 mg/L

  // The printout's section: every group's rows, the capacity within their rounding.
  const std::size_t table = out.find("\nLOAD TABLE: the loading capacity at the allowed factors = WLA + LA + MOS;");
  ASSERT_NE(table, std::string::npos) << out;
  // Reading starts at the table's heading, so lines about the same groups further up are not added
  // in.
  std::istringstream printed(out.substr(table));
  double sum = 0.0;
  int groups = 0;
  while (std::getline(printed, line)) {
    // rfind with position 0 is a prefix test; headings and blank lines drop out here.
    if (line.rfind("CBOD", 0) != 0 && line.rfind("NH3", 0) != 0) continue;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    // Counted from the end of the row, so the number of words before the lb/day column does not
    // matter.
    const double lb = std::stod(w[w.size() - 2]);
    if (w[1] == "CAPACITY") {
      // Each printed number is off by at most 0.005. For CBOD, eight shares and the capacity
      // itself make nine, so 0.045 in all. The sum restarts here, which requires each group's
      // capacity row to follow its shares.
      EXPECT_NEAR(sum, lb, 0.005 * 9) << line;  // nine rounded shares
      sum = 0.0;
      ++groups;
    } else {
      sum += lb;
    }
  }
  // Without this count a table with no capacity rows would pass, as the comparison above would not
  // run.
  EXPECT_EQ(groups, 2);
  // Without --tmdl the printout is as it always was.
  ASSERT_EQ(allocate("--load LOAD@21,LOAD@8 --mos 10"), 0) << err;
  EXPECT_EQ(out.find("LOAD TABLE"), std::string::npos);
}

TEST_F(AllocateCommand, AStudyRefusesWhatItCannotAllocate) {
  std::string winter = read_file(dir / "cobb_river_winter.dat");
  // Renames the label on every card at mile 8, keeping four letters so that the columns stay in
  // place. The next search may start at the same position, since the text there now begins with
  // PLNT and no longer matches.
  for (std::size_t at = winter.find("LOAD            8.00"); at != std::string::npos; at = winter.find("LOAD            8.00", at)) {
    winter.replace(at, 4, "PLNT");
  }
  std::ofstream(dir / "winter2.dat") << winter;
  std::ofstream(dir / "winter2.ovl") << read_file(dir / "cobb_river_winter.ovl");
  std::string text = read_file(dir / "winter2.dat");
  // Points the copy at its own measured-data file; 21 is the length of the old name.
  text.replace(text.find("cobb_river_winter.ovl"), 21, "winter2.ovl");
  std::ofstream(dir / "winter2.dat") << text;
  // A load has to be found in both decks. winter2 has no LOAD at mile 8 and cobb_river has no
  // PLNT, so the first two cases fail in different decks, and the message must name the right one.
  const struct {
    std::string args, message;
  } cases[] = {
      {"winter2.dat --load LOAD@8", "deck winter2: load 'LOAD' has no card at river mile 8"},
      {"winter2.dat --load PLNT", "deck cobb_river: no load card is labelled 'PLNT'"},
      {"cobb_river_winter.dat --load LOAD@MILL:21", "load 'LOAD@MILL:21': no deck or reach is named MILL"},
      {"cobb_river_winter.dat --load LOAD@21 --out one.dat", "--out writes one deck: a study writes its allocated decks with --out-dir DIR"},
      {"cobb_river_winter.dat --load LOAD@21 --obs x.ovl", "invalid value 'x.ovl' of --obs"},
      {"cobb_river_winter.dat --load LOAD@21 --out-dir missing", "the folder "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(allocate(c.args + " --csv table.csv"), 2) << c.args;
    EXPECT_NE(err.find("halveron allocate: " + c.message), std::string::npos) << c.args << ": " << err;
    EXPECT_FALSE(fs::exists(dir / "table.csv")) << c.args;
  }
}

// The standards come from the measured-data file the deck names: a file that is not there is
// an input that cannot be read (status 1), one without a DO standard a wrong request (2), both
// named by their full path; --standard needs neither.
TEST_F(AllocateCommand, TheDecksMeasuredDataGivesTheStandards) {
  fs::remove(dir / "cobb_river.ovl");
  EXPECT_EQ(allocate("--load LOAD@21"), 1);
  EXPECT_NE(err.find("halveron allocate: the measured-data file " + (dir / "cobb_river.ovl").string() + " cannot be read:"),
            std::string::npos)
      << err;
  // The file is still missing here, so this run succeeds on the standard given in the command
  // alone.
  EXPECT_EQ(allocate("--load LOAD@21 --standard 5"), 0) << err;
  // A readable file with observations but no standard, to tell this refusal from the one for a
  // file that is absent.
  std::ofstream(dir / "cobb_river.ovl") << "STA     C01                28.00\n05         7.30      7.60      7.90\nEND\n";
  EXPECT_EQ(allocate("--load LOAD@21"), 2);
  EXPECT_NE(err.find("halveron allocate: the measured-data file " + (dir / "cobb_river.ovl").string() + " has no DO standard"),
            std::string::npos)
      << err;
}

// Held to a probability under the example's parameter distributions: the written deck is the
// one of the factor found, and the options of the sampling are refused without it.
TEST_F(AllocateCommand, HeldToAProbabilityOfMissingTheStandard) {
  // SetUp() copies only the .dat and .ovl files, so a test that samples fetches the distributions
  // itself.
  fs::copy_file(fs::path(HALVERON_SOURCE_DIR) / "examples" / "cobb_river.unc", dir / "cobb_river.unc");
  ASSERT_EQ(allocate("--load LOAD@21,LOAD@8 --spec cobb_river.unc --probability 0.2 --runs 100 --csv table.csv"), 0) << err;
  EXPECT_NE(out.find("  held to a probability of at most 0.2 that the DO falls below the standard anywhere: 5 uncertain "
                     "parameters of cobb_river.unc, 100 Latin hypercube samples, seed 20261222\n"),
            std::string::npos)
      << out;
  // A probability of 0.2 over 100 samples allows 20 below the standard, and the factor found uses
  // them all. The standard error is sqrt(0.2 x 0.8 / 100) = 0.04. The exact count holds because
  // the seed is fixed.
  EXPECT_NE(out.find("  at the factor the DO falls below the standard in 20 of the 100 samples: probability 0.2000, Monte "
                     "Carlo standard error 0.0400\n"),
            std::string::npos)
      << out;
  EXPECT_NE(read_file(dir / "table.csv").find("\nLOAD@21,CBOD,21,18,45,"), std::string::npos);

  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  // The first three cases each give one sampling option without its partner; 0 and 1.5 try the two
  // ends of the range. Status 1 again means a file that cannot be read or a standard that no
  // factor can satisfy.
  const Case cases[] = {
      {"--probability 0.1", 2, "--probability P needs --spec FILE, the parameter distributions"},
      {"--spec cobb_river.unc", 2, "--spec FILE needs --probability P, the probability of falling below the standard allowed"},
      {"--runs 10", 2, "--runs, --seed and --method need --probability P"},
      {"--spec cobb_river.unc --probability 1.5", 2,
       "the probability 1.5 is out of range: it lies between 0 and 1, both excluded"},
      {"--spec cobb_river.unc --probability 0", 2, "the probability 0 is out of range"},
      {"--spec cobb_river.unc --probability 0.1 --method foea", 2,
       "the first-order approximation takes normal or uniform parameters; COXY is lognormal"},
      {"--spec cobb_river.unc --probability 0.1 --rule each", 2, "an allocation held to a probability takes the rule equal"},
      {"--spec none.unc --probability 0.1", 1, "cannot read the parameter distributions file "},
      {"--spec cobb_river.unc --probability 0.1 --standard 7", 1, "the DO falls below the standard in "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(allocate("--load LOAD@21,LOAD@8 " + c.args + " --out allocated.dat"), c.status) << c.args;
    EXPECT_NE(err.find("halveron allocate: " + c.message), std::string::npos) << c.args << ": " << err;
    EXPECT_FALSE(fs::exists(dir / "allocated.dat")) << c.args;
  }
}

// The worked example of the user's guide is what the program prints.
TEST_F(AllocateCommand, GuideExampleIsTheProgramsOutput) {
  const std::string guide = read_file(fs::path(HALVERON_SOURCE_DIR) / "docs" / "allocation.md");
  // The fence together with the first word of the printout picks the block, and the text compared
  // runs from the line after the fence to the closing one. The options below must stay those of
  // the guide's command, since the whole output is compared.
  const std::size_t start = guide.find("```text\nALLOCATION:");
  ASSERT_NE(start, std::string::npos);
  const std::size_t body = guide.find('\n', start) + 1;
  const std::string printed = guide.substr(body, guide.find("```", body) - body);
  ASSERT_EQ(allocate("--load LOAD@21,LOAD@8 --mos 10 --out cobb_allocated.dat --csv allocation.csv --plot allocation.png"),
            0)
      << err;
  EXPECT_EQ(out, printed);
  // And so is the difference of the written deck.
  std::istringstream lines(guide.substr(guide.find("```text\n<")));
  std::string line;
  const std::string written = read_file(dir / "cobb_allocated.dat");
  std::getline(lines, line);
  while (std::getline(lines, line) && line != "```") {
    if (line.rfind("> ", 0) != 0) continue;
    std::string card = line.substr(2);
    // A newline on both sides makes the match a whole line, so a card that is only part of a
    // longer line does not count.
    card.insert(card.begin(), '\n');
    card.push_back('\n');
    EXPECT_NE(written.find(card), std::string::npos) << line;
  }
}

// And so is the summer and winter allocation with its load table, written as printed.
TEST_F(AllocateCommand, GuideSummerAndWinterExampleIsTheProgramsOutput) {
  const std::string guide = read_file(fs::path(HALVERON_SOURCE_DIR) / "docs" / "allocation.md");
  // Searching from the section's heading skips the earlier example, which opens with the same
  // text. If the heading is gone, the search starts at npos, finds nothing, and the ASSERT below
  // reports it.
  const std::size_t start = guide.find("```text\nALLOCATION:", guide.find("### Summer and winter"));
  ASSERT_NE(start, std::string::npos);
  const std::size_t body = guide.find('\n', start) + 1;
  ASSERT_EQ(allocate("cobb_river_winter.dat --load LOAD@21,LOAD@8 --mos 10 --tmdl load_table.csv"), 0) << err;
  EXPECT_EQ(out, guide.substr(body, guide.find("```", body) - body));
  // The two empty fields are the source and river mile of a capacity row; the decimals are left
  // open.
  EXPECT_NE(read_file(dir / "load_table.csv").find("\ncobb_river_winter,CBOD,capacity,,,15683."), std::string::npos);
}

// And so is the one held to a probability.
TEST_F(AllocateCommand, GuideProbabilityExampleIsTheProgramsOutput) {
  const std::string guide = read_file(fs::path(HALVERON_SOURCE_DIR) / "docs" / "allocation.md");
  const std::size_t start = guide.find("```text\nALLOCATION:", guide.find("## Held to a probability"));
  ASSERT_NE(start, std::string::npos);
  const std::size_t body = guide.find('\n', start) + 1;
  fs::copy_file(fs::path(HALVERON_SOURCE_DIR) / "examples" / "cobb_river.unc", dir / "cobb_river.unc");
  // No --runs or --seed is given, so this output rests on the program's defaults: changing either
  // one means updating the guide as well.
  ASSERT_EQ(allocate("--load LOAD@21,LOAD@8 --spec cobb_river.unc --probability 0.1"), 0) << err;
  EXPECT_EQ(out, guide.substr(body, guide.find("```", body) - body));
}

}  // namespace
