// `halveron calibrate`: the arguments it refuses, the outputs it writes on the example and
// the survey, and the cases in which it writes nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/calibrate_arguments.h"
#include "cli/command_line.h"
#include "engine/network/network.h"

namespace halveron::cli {
namespace {

namespace fs = std::filesystem;

// The views point at string literals, which last for the whole program, so the vector may outlive
// the initializer list it was copied from.
std::vector<std::string_view> words(std::initializer_list<std::string_view> w) { return w; }

// Calls parse_calibrate alone. None of the files named exists, so each refusal has to come from
// the words themselves, before any deck is opened.
TEST(CalibrateArguments, BadInputIsRefusedWithItsReason) {
  // The words as they follow `halveron calibrate`, and the whole message they must produce.
  struct Case {
    std::vector<std::string_view> args;
    std::string message;
  };
  // Names of decks and reaches are compared without regard to case, so COXY@A and COXY@a are one
  // name and the message quotes the second spelling; parameter codes and method names must match
  // in case. Where a row breaks two rules its message fixes which is reported: a.csv for both
  // --csv and --plot is refused for its image format, while g.svg for both passes that check and
  // is refused as the same file twice. A range from -100 per cent is refused because a value
  // changed by that much is 0.
  const Case cases[] = {
      {words({"d.dat"}), "--fit CODE[,CODE...] is required"},
      {words({"--fit", "COXY"}), "no deck given"},
      {words({"d.dat", "e.dat", "--fit", "COXY", "--out", "f.dat"}),
       "--out FILE is for one deck: give --out-dir DIR, or --out NAME=FILE for each deck of several"},
      {words({"d.dat", "--fit", "COXY", "--out", "f.dat", "--out-dir", "x"}), "--out FILE and --out-dir DIR cannot both be given"},
      {words({"d.dat", "e.dat", "--fit", "COXY", "--obs", "D=a.ovl", "--obs", "d=b.ovl"}), "--obs gives d twice"},
      {words({"d.dat", "--fit", "COXY", "--obs", "a.ovl", "--obs", "b.ovl"}),
       "--obs is given twice (give NAME=FILE for each deck of several)"},
      {words({"d.dat", "--fit", "COXY@"}), "--fit 'COXY@': after @ comes the name of a deck or reach"},
      {words({"d.dat", "--fit", "COXY@A,COXY@a"}), "--fit names COXY@a twice"},
      {words({"d.dat", "--fit", "COXY", "--range", "COXY@A=1:2"}), "--range names 'COXY@A', which --fit does not"},
      {words({"d.dat", "--fit", "COXY", "--weights", "J/K:5=2"}), "--weights 'J/K:5=2': 'J/K' is not the name of a deck or reach"},
      {words({"d.dat", "--fit", "COXY", "--weights", "J:5=2,j:5=1"}), "--weights gives record 5 in j twice"},
      {words({"d.dat", "--fit"}), "--fit needs a value"},
      {words({"d.dat", "--fit", "coxy"}), "unknown parameter code 'coxy' in --fit (codes are upper case, as COXY)"},
      {words({"d.dat", "--fit", "XXXXXXXX"}), "unknown parameter code 'XXXXXXXX' in --fit (codes are upper case, as COXY)"},
      {words({"d.dat", "--fit", "COXY,,SEDI"}), "--fit 'COXY,,SEDI' has an empty code"},
      {words({"d.dat", "--fit", "COXY,COXY"}), "--fit names COXY twice"},
      {words({"d.dat", "--fit", "COXY", "--fit", "SEDI"}), "--fit is given twice"},
      {words({"d.dat", "--fit", "COXY", "--range", "COXY=10"}), "--range 'COXY=10' is not CODE=LO:HI"},
      {words({"d.dat", "--fit", "COXY", "--range", "COXY:1=2"}), "--range 'COXY:1=2' is not CODE=LO:HI"},
      {words({"d.dat", "--fit", "COXY", "--range", "COXY=a:5"}), "--range 'COXY=a:5': LO and HI must be numbers"},
      {words({"d.dat", "--fit", "COXY", "--range", "COXY= 1:5"}), "--range 'COXY= 1:5': LO and HI must be numbers"},
      {words({"d.dat", "--fit", "COXY", "--range", "COXY=1:5:6"}), "--range 'COXY=1:5:6': LO and HI must be numbers"},
      {words({"d.dat", "--fit", "COXY", "--range", "COXY=-inf:5"}), "--range 'COXY=-inf:5': LO and HI must be numbers"},
      {words({"d.dat", "--fit", "COXY", "--range", "COXY=50:10"}), "--range 'COXY=50:10': LO must be below HI"},
      {words({"d.dat", "--fit", "COXY", "--range", "COXY=10:10"}), "--range 'COXY=10:10': LO must be below HI"},
      {words({"d.dat", "--fit", "COXY", "--range", "SEDI=0:10"}), "--range names 'SEDI', which --fit does not"},
      {words({"d.dat", "--fit", "COXY", "--range", "COXY=0:10", "--range", "COXY=1:2"}), "--range gives COXY twice"},
      {words({"d.dat", "--fit", "COXY", "--range", "COXY=-100:10"}),
       "the range of COXY reaches -100 per cent, where its values would vanish or change sign (the lowest is above -100)"},
      {words({"d.dat", "--fit", "TEMP", "--range", "TEMP=-60:10"}), "the range of TEMP goes beyond 50 degrees"},
      {words({"d.dat", "--fit", "COXY", "--quantities", "5,0"}), "--quantities '5,0': '0' is not a plot record 1 to 40"},
      {words({"d.dat", "--fit", "COXY", "--quantities", "5,"}), "--quantities '5,': '' is not a plot record 1 to 40"},
      {words({"d.dat", "--fit", "COXY", "--quantities", "+5"}), "--quantities '+5': '+5' is not a plot record 1 to 40"},
      {words({"d.dat", "--fit", "COXY", "--quantities", "5,5"}), "--quantities names record 5 twice"},
      {words({"d.dat", "--fit", "COXY", "--weights", "5"}), "--weights '5': '5' is not R=W with a record 1 to 40"},
      {words({"d.dat", "--fit", "COXY", "--weights", "5=x"}), "--weights '5=x': '5=x' is not R=W with a record 1 to 40"},
      {words({"d.dat", "--fit", "COXY", "--weights", "5=0"}), "--weights '5=0': the weight of record 5 must be above 0"},
      {words({"d.dat", "--fit", "COXY", "--weights", "5=1,5=2"}), "--weights gives record 5 twice"},
      {words({"d.dat", "--fit", "COXY", "--method", "Global"}), "invalid value 'Global' of --method (use local or global)"},
      {words({"d.dat", "--fit", "COXY", "--seed", "-1"}), "invalid value '-1' of --seed (a whole number from 0 to 18446744073709551615)"},
      {words({"d.dat", "--fit", "COXY", "--jobs", "2.5"}), "invalid value '2.5' of --jobs (a number of threads from 0 to 1024, 0: one per core)"},
      {words({"d.dat", "--fit", "COXY", "--record", "5"}), "--record needs --plot"},
      {words({"d.dat", "--fit", "COXY", "--plot", "g.gif"}), "unknown image format of 'g.gif' (use .png, .bmp, .pdf or .svg)"},
      {words({"d.dat", "--fit", "COXY", "--plot", "g.png", "--record", "41"}), "invalid value '41' of --record (a plot record from 1 to 40)"},
      {words({"d.dat", "--fit", "COXY", "--csv", "a.csv", "--plot", "a.csv"}),
       "unknown image format of 'a.csv' (use .png, .bmp, .pdf or .svg)"},
      {words({"d.dat", "--fit", "COXY", "--csv", "g.svg", "--plot", "g.svg"}), "two outputs are given the same file 'g.svg'"},
      {words({"d.dat", "--fit", "COXY", "--csv", ""}), "--csv needs a value"},
      {words({"d.dat", "--fit", "COXY", "--frobnicate"}), "unknown option '--frobnicate'"},
  };
  // The message is passed to the first check as well, because it is what tells the rows apart in a
  // failure report.
  for (const Case& c : cases) {
    // Made anew for each row, so that nothing parsed or reported for one row can satisfy the next.
    CalibrateArguments a;
    std::string error;
    EXPECT_FALSE(parse_calibrate(c.args, a, error)) << c.message;
    // Compares the whole text, not a part of it: rewording a message in the parser means changing
    // its row here.
    EXPECT_EQ(error, c.message);
  }
}

// The accepting side of the parser: first one deck with nearly every option, then a study of
// several inputs with scoped names.
TEST(CalibrateArguments, EveryOptionReachesTheRequest) {
  CalibrateArguments a;
  std::string error;
  // --range comes before both the deck and the --fit that names its code, so the parser must
  // accept the options in this order and match ranges to codes afterwards.
  ASSERT_TRUE(parse_calibrate(words({"--range", "TEMP=-2.5:1e0", "d.dat", "--fit", "COXY,TEMP", "--quantities", "6,5",
                                     "--weights", "5=2,6=0.5", "--method", "global", "--seed", "18446744073709551615",
                                     "--jobs", "0", "--plot", "g.svg", "--record", "6", "--force"}),
                              a, error))
      << error;
  EXPECT_EQ(a.deck, "d.dat");
  ASSERT_EQ(a.request.parameters.size(), 2u);
  // COXY is given no --range and so gets the default limits, -90 to 500; TEMP has its own below.
  EXPECT_EQ(a.request.parameters[0].lower, -90.0);
  EXPECT_EQ(a.request.parameters[0].upper, 500.0);
  // The text -2.5:1e0 is split at the colon, and a leading minus and an exponent are both read as
  // part of a number: 1e0 is 1.0.
  EXPECT_EQ(a.request.parameters[1].lower, -2.5);
  EXPECT_EQ(a.request.parameters[1].upper, 1.0);
  // The records keep the order in which they were given; they are not sorted.
  EXPECT_EQ(a.request.records, (std::vector<int>{6, 5}));
  ASSERT_EQ(a.request.weights.size(), 2u);
  EXPECT_EQ(a.request.weights[1].weight, 0.5);
  EXPECT_EQ(a.request.method, engine::FitMethod::global);
  // The largest unsigned 64-bit value, 2^64 - 1. It would not survive a pass through a signed
  // integer or a double.
  EXPECT_EQ(a.request.seed, 18446744073709551615u);
  EXPECT_EQ(a.record, 6);
  EXPECT_TRUE(a.force);

  // A study: several inputs, codes, ranges, weights, data and outputs of one deck or reach.
  CalibrateArguments b;
  // The scope is spelled july in --fit and JULY in --range, and the two must still meet. --out
  // JULY=j.dat may stand beside --out-dir, although a plain --out FILE may not.
  ASSERT_TRUE(parse_calibrate(words({"JULY.dat", "river.net", "--fit", "COXY,TEMP@july", "--range", "TEMP@JULY=-3:3",
                                     "--weights", "JULY:5=2,6=3", "--obs", "MILL=m.ovl", "--out", "JULY=j.dat",
                                     "--out-dir", "calibrated"}),
                              b, error))
      << error;
  EXPECT_EQ(b.inputs, (std::vector<std::string>{"JULY.dat", "river.net"}));
  ASSERT_EQ(b.request.parameters.size(), 2u);
  // The parameter keeps the spelling of --fit, not that of the --range which matched it.
  EXPECT_EQ(b.request.parameters[1].name(), "TEMP@july");
  EXPECT_EQ(b.request.parameters[1].lower, -3.0);
  // A scope covers only its own item of the list: in JULY:5=2,6=3 the weight 2 is for record 5 of
  // JULY, and the weight 3 for record 6 has an empty scope.
  EXPECT_EQ(b.request.weights[0].scope, "JULY");
  EXPECT_EQ(b.request.weights[1].scope, "");
  ASSERT_EQ(b.obs_of.size(), 1u);
  EXPECT_EQ(b.obs_of[0].path, "m.ovl");
  ASSERT_EQ(b.out_of.size(), 1u);
  EXPECT_EQ(b.out_of[0].name, "JULY");
  EXPECT_EQ(b.out_dir, "calibrated");
}

// The example deck and the survey in a scratch directory; the command runs in this process.
struct Calibrate : ::testing::Test {
  // The process number and the test's name keep tests that run at the same time out of each
  // other's directories, which matters because several tests count the files they find there.
  fs::path dir = fs::temp_directory_path() / ("calibrate_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path deck = dir / "cobb_river.dat";
  // Copied under a name the deck does not refer to, so it is used only when --obs gives it. The
  // deck's own cobb_river.ovl is left out here, and a test that needs it copies it.
  fs::path survey = dir / "survey.ovl";
  // What the latest call of calibrate() printed; each call replaces both.
  std::string out, err;

  void SetUp() override {
    fs::create_directories(dir);
    fs::copy_file(fs::path(HALVERON_SOURCE_DIR) / "examples" / "cobb_river.dat", deck);
    fs::copy_file(fs::path(HALVERON_SOURCE_DIR) / "examples" / "cobb_river_survey.ovl", survey);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Builds an argument list as main would receive it, runs command_line on it and returns the exit
  // status, leaving the printed text in out and err.
  int calibrate(std::vector<std::string> args) {
    std::vector<std::string> argv = {"halveron", "calibrate"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    // The pointers are taken only once argv is complete, since adding a string could move the
    // others and leave earlier pointers dangling. argv must also live until command_line returns.
    for (std::string& a : argv) pointers.push_back(a.data());
    std::ostringstream o, e;
    const int status = command_line(static_cast<int>(pointers.size()), pointers.data(), o, e);
    out = o.str();
    err = e.str();
    return status;
  }
  std::string p(const char* name) const { return (dir / name).string(); }
};

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so a missing
// output shows up as a failed comparison and not as an error here.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One fit with all four outputs, each then read back; the second half repeats the command over the
// files already there.
TEST_F(Calibrate, TheSurveyIsFittedAndEveryOutputWritten) {
  ASSERT_EQ(calibrate({deck.string(), "--fit", "COXY,SEDI", "--obs", survey.string(), "--csv", p("fit.csv"), "--plot",
                       p("fit.png"), "--out", p("fitted.dat"), "--residuals", p("residuals.csv"), "--jobs", "3"}),
            0)
      << err;
  EXPECT_EQ(err, "");
  const std::vector<std::string> parts = {
      "Observations: 26 station means: 13 of record 5 Dissolved Oxygen, 13 of record 6 Carbonaceous BODu",
      "Goodness of fit", "Fitted parameters", "Correlation of the fitted parameters", "Warnings: none",
      "Model runs: ", "Stopped: converged", "Calibrated deck: " + p("fitted.dat")};
  // Each part is looked for on its own, so the figures and the text between them may change
  // without breaking the test.
  for (const std::string& part : parts) {
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
  }
  // One row per station mean fitted, the station's range and both runs' values beside it.
  std::istringstream residuals(read(dir / "residuals.csv"));
  // The header is read off first, so the loop below counts data rows only.
  std::string row;
  std::getline(residuals, row);
  EXPECT_EQ(row, "station,river_mile,record,quantity,minimum,mean,maximum,before,after,scaled_residual_before,"
                 "scaled_residual_after");
  int rows = 0;
  while (std::getline(residuals, row)) {
    ++rows;
    // Ten commas make the eleven columns of the header.
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), 10) << row;
    // The record number and the quantity's name must belong together: 5 with dissolved_oxygen, 6
    // with cbod.
    EXPECT_TRUE(row.find(",5,dissolved_oxygen,") != std::string::npos || row.find(",6,cbod,") != std::string::npos) << row;
  }
  // 13 station means of dissolved oxygen and 13 of CBOD.
  EXPECT_EQ(rows, 26);
  const std::string csv = read(dir / "fit.csv");
  // The initial value is 0 because a parameter is fitted as a change from what the deck holds, not
  // as the deck's own value.
  ASSERT_EQ(csv.rfind("parameter,initial,fitted,stderr,lower95,upper95,at_bound\nCOXY,0,", 0), 0u) << csv;
  // The survey pulls SEDI down: its fitted change must be negative, as that of COXY is positive in
  // the header of the fitted deck below.
  EXPECT_NE(csv.find("\nSEDI,0,-"), std::string::npos) << csv;
  // The header and one row for each of the two parameters.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);
  // An image that cannot be loaded has width 0, so the size checks also prove that the file is a
  // readable PNG.
  QImage image(QString::fromStdString(p("fit.png")));
  EXPECT_EQ(image.width(), 1600);
  EXPECT_EQ(image.height(), 1000);
  // The calibrated deck opens with comment lines that name the survey without its folder and then
  // list the changes made.
  const std::string fitted = read(dir / "fitted.dat");
  EXPECT_EQ(fitted.rfind("! Calibrated by halveron calibrate against survey.ovl:\n!  COXY +", 0), 0u) << fitted;
  // Only the four outputs and their run record: no temporary file is left beside them.
  EXPECT_TRUE(fs::exists(dir / "fit.run.json"));
  // The deck and the survey from SetUp, the four outputs and the run record: 2 + 4 + 1 = 7.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 7);

  // Again without --force: refused before any fit, the files as they were.
  fs::last_write_time(dir / "fit.csv", fs::file_time_type::clock::now() - std::chrono::hours(1));
  // The file's time was first set back an hour, so that even a rewrite within the clock's
  // resolution would show as a changed stamp.
  const auto stamp = fs::last_write_time(dir / "fit.csv");
  EXPECT_EQ(calibrate({deck.string(), "--fit", "COXY", "--obs", survey.string(), "--csv", p("fit.csv")}), 2);
  EXPECT_EQ(err, "halveron calibrate: --csv " + p("fit.csv") + " exists (give --force to replace it)\n");
  EXPECT_EQ(out, "");
  EXPECT_EQ(fs::last_write_time(dir / "fit.csv"), stamp);
  // With --force the same command goes through. Only COXY is fitted this time, so a file of two
  // lines instead of three shows that the old one was replaced and not added to.
  EXPECT_EQ(calibrate({deck.string(), "--fit", "COXY", "--obs", survey.string(), "--csv", p("fit.csv"), "--force"}), 0);
  const std::string one = read(dir / "fit.csv");
  EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 2);
}

// Without --obs the command takes the data file that the deck itself names and finds it in the
// deck's folder, as the full path in the printed text shows.
TEST_F(Calibrate, TheDecksOwnMeasuredDataIsTheDefault) {
  fs::copy_file(fs::path(HALVERON_SOURCE_DIR) / "examples" / "cobb_river.ovl", dir / "cobb_river.ovl");
  ASSERT_EQ(calibrate({deck.string(), "--fit", "TEMP"}), 0) << err;
  EXPECT_NE(out.find("to the measured data in " + p("cobb_river.ovl")), std::string::npos) << out;
  EXPECT_NE(out.find("8 of record 1 Temperature, 8 of record 5 Dissolved Oxygen"), std::string::npos) << out;
}

// Each row must fail with its status and message and leave the directory as it was, including the
// deck and survey that some rows name as outputs.
TEST_F(Calibrate, FailuresWriteNothing) {
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the first run reads it. BOGUS stands on its fourth line, hence 4:1 in the
  // expected finding.
  std::ofstream(dir / "broken.dat") << "TITLE\n    0.0      10.0       0.0        10\nDATA\nBOGUS          1\n";
  struct Case {
    std::vector<std::string> args;
    // In this table 2 stands for options or output paths that are refused, and 1 for inputs that
    // cannot be read or used, or for a request the deck cannot meet.
    int status;
    std::string error;
  };
  // Rows use this one path for --csv, --residuals and --out alike, so a single check after each
  // run covers all three kinds of output.
  const std::string csv = p("out.csv");
  // The two rows for broken.dat run the same command and look for different parts of its error
  // text: the finding at its line and the closing count.
  const Case cases[] = {
      {{deck.string(), "--fit", "COXY", "--obs", survey.string(), "--quantities", "1", "--csv", csv}, 1,
       "no station of the measured data has record 1 (Temperature)"},
      {{deck.string(), "--fit", "COXY", "--obs", survey.string(), "--quantities", "1", "--residuals", csv}, 1,
       "no station of the measured data has record 1 (Temperature)"},
      {{deck.string(), "--fit", "COXY", "--obs", p("missing.ovl"), "--csv", csv}, 1,
       "cannot read the measured-data file " + p("missing.ovl") + "\n"},
      {{deck.string(), "--fit", "COXY", "--csv", csv}, 1, "cannot read the measured-data file " + p("cobb_river.ovl") + "\n"},
      // The checker's errors stop it before the deck's first run, each at its line.
      {{p("broken.dat"), "--fit", "COXY", "--obs", survey.string(), "--csv", csv}, 1,
       p("broken.dat") + ":4:1: error: the data code 'BOGUS' is not known"},
      {{p("broken.dat"), "--fit", "COXY", "--obs", survey.string(), "--csv", csv}, 1,
       "halveron calibrate: the check of the inputs found 2 errors: nothing was run\n"},
      {{p("none.dat"), "--fit", "COXY", "--csv", csv}, 1, "cannot read the deck: " + p("none.dat") + " DOES NOT EXIST"},
      {{deck.string(), "--fit", "COXY", "--obs", survey.string(), "--csv", deck.string(), "--force"}, 2,
       "--csv " + deck.string() + " is an input of the command: it is never written over"},
      {{deck.string(), "--fit", "COXY", "--obs", survey.string(), "--out", survey.string(), "--force"}, 2,
       "--out " + survey.string() + " is an input of the command: it is never written over"},
      {{deck.string(), "--fit", "COXY", "--obs", survey.string(), "--csv", csv, "--plot", p("none/g.png")}, 2,
       "--plot the folder " + p("none") + " of " + p("none/g.png") + " does not exist"},
      {{deck.string(), "--fit", "COXY", "--obs", survey.string(), "--csv", csv, "--out", dir.string()}, 2,
       "--out " + dir.string() + " is a directory: give the name of a file"},
      {{deck.string(), "--fit", "COXY,REAER", "--obs", survey.string(), "--out", csv}, 1,
       "the calibrated deck cannot hold the change of REAER: "},
      {{deck.string(), "--fit", "COXY", "--obs", survey.string(), "--plot", p("g.png"), "--record", "8"}, 1,
       "the deck does not model record 8: no graph of it"},
      {{deck.string(), "--fit", "COXY", "--range", "COXY=5:1", "--csv", csv}, 2, "--range 'COXY=5:1': LO must be below HI"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(calibrate(c.args), c.status) << c.error;
    EXPECT_EQ(out, "") << c.error;  // refused before the fit
    // A finding begins with the file's absolute path, and one row spells out the command's prefix
    // itself; both are searched for as they stand. Other messages get the prefix added, so that
    // "cannot read the deck" is looked for as "halveron calibrate: cannot read the deck".
    const bool finding = c.error.starts_with("/") || c.error.starts_with("halveron");
    EXPECT_NE(err.find(finding ? c.error : "halveron calibrate: " + c.error), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(csv));
    EXPECT_FALSE(fs::exists(dir / "g.png"));
  }
  // One row names the deck as its --csv together with --force; not a byte of it may have changed.
  EXPECT_EQ(read(deck), read(fs::path(HALVERON_SOURCE_DIR) / "examples" / "cobb_river.dat"));
  // The deck, the survey and broken.dat. A temporary file left behind by any of the failures would
  // raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

// The example river's summer and autumn surveys, and the example network, in a scratch directory.
struct CalibrateStudy : Calibrate {
  void SetUp() override {
    // This comes first because it creates the directory that the copies below go into.
    Calibrate::SetUp();
    const fs::path examples = fs::path(HALVERON_SOURCE_DIR) / "examples";
    fs::copy_file(examples / "cobb_river_autumn.dat", dir / "autumn.dat");
    // The deck was renamed to autumn.dat, but its survey keeps its file name, because the deck
    // finds its data by that name.
    fs::copy_file(examples / "cobb_river_autumn_survey.ovl", dir / "cobb_river_autumn_survey.ovl");
    fs::copy(examples / "cobb_network", dir / "net");
    fs::copy_file(examples / "cobb_river.ovl", dir / "cobb_river.ovl");
    // An output whose folder does not exist is refused, so the tests that write into out need it
    // made beforehand.
    fs::create_directory(dir / "out");
  }
};

TEST_F(CalibrateStudy, TwoDecksAreFittedTogetherAndEachCalibratedDeckWritten) {
  // The decks are known by their file names without the extension, compared without regard to
  // case: TEMP@AUTUMN acts in autumn.dat only. --obs replaces the data of cobb_river alone, and
  // autumn keeps the survey its own deck names.
  ASSERT_EQ(calibrate({deck.string(), p("autumn.dat"), "--fit", "COXY,SEDI,TEMP@AUTUMN", "--obs",
                       "cobb_river=" + survey.string(), "--weights", "autumn:6=2", "--out-dir", p("out"), "--residuals",
                       p("out/residuals.csv"), "--jobs", "3"}),
            0)
      << err;
  for (const std::string& part : std::vector<std::string>{"  cobb_river: " + p("cobb_river.dat") + " against " + p("survey.ovl") + "\n", "  all\n", "  TEMP@AUTUMN deg C",
                                 "Calibrated decks:\n  cobb_river: " + p("out") + "/cobb_river.calibrated.dat\n"}) {
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
  }
  // Each deck's calibrated copy holds the changes that act in it.
  const std::string autumn = read(dir / "out" / "autumn.calibrated.dat");
  EXPECT_EQ(autumn.rfind("! Calibrated by halveron calibrate against cobb_river_autumn_survey.ovl:\n!  COXY +", 0), 0u) << autumn;
  EXPECT_NE(autumn.substr(0, 200).find("TEMP "), std::string::npos) << autumn;
  // Only the text before the title line, which begins with COBB, is searched, so a TEMP further
  // down the deck does not count. The change of TEMP belongs to autumn and must not be listed
  // here.
  const std::string summer = read(dir / "out" / "cobb_river.calibrated.dat");
  EXPECT_EQ(summer.substr(0, summer.find("\nCOBB")).find("TEMP"), std::string::npos) << summer;
  const std::string residuals = read(dir / "out" / "residuals.csv");
  // A study puts the deck's name in front of the columns that a single deck's file has.
  EXPECT_EQ(residuals.rfind("deck,station,", 0), 0u);
  EXPECT_EQ(std::count(residuals.begin(), residuals.end(), '\n'), 1 + 52);
  // The scaled residuals of the autumn CBOD carry their weight of 2, the summer's none.
  for (const auto& [row, weight] : {std::pair<std::string, double>{"\nautumn,A01,28,6,cbod,", 2.0}, {"\ncobb_river,C01,28,6,cbod,", 1.0}}) {
    // The key starts with a line break, so it can match only at the beginning of a row.
    const std::size_t at = residuals.find(row);
    ASSERT_NE(at, std::string::npos) << row << residuals;
    // Cuts out the rest of the row after the key. The search for its end starts at at + 1, because
    // the character at `at` is the line break that opens the match.
    std::istringstream fields(residuals.substr(at + row.size(), residuals.find('\n', at + 1) - at - row.size()));
    // The key covers the first five columns, deck to quantity; these are the next six, and the
    // last column, the scaled residual after the fit, is not read.
    double v[6];
    for (double& x : v) {
      std::string field;
      std::getline(fields, field, ',');
      x = std::stod(field);
    }
    // minimum, mean, maximum, before, after, scaled before
    EXPECT_NEAR(v[5], weight * (v[3] - v[1]) / (v[2] - v[0]), 1e-3) << row;
  }
}

// The input is a network file, so the names after @ are its reaches, and the output is a new
// network file beside the calibrated decks.
TEST_F(CalibrateStudy, ANetworkWritesANetworkOfCalibratedDecks) {
  ASSERT_EQ(calibrate({p("net/cobb_river.net"), "--fit", "COXY,SEDI@MILL", "--out-dir", p("out"), "--jobs", "3"}), 0) << err;
  const std::string network = read(dir / "out" / "cobb_river.calibrated.net");
  // Only the deck's file name in the REACH line is changed; the rest of the line, its comment
  // included, is carried over.
  EXPECT_NE(network.find("\nREACH MILL   mill_creek.calibrated.dat      ! a creamery"), std::string::npos) << network;
  EXPECT_NE(network.find("\nJOIN MILL  INTO COBB AT 24.0\n"), std::string::npos) << network;
  // A reach without measured data is accepted and listed as such, unlike a deck of a study that
  // names no data file, which the next test expects to be refused.
  EXPECT_NE(out.find("  CEDAR: " + p("net/cedar_run.dat") + ", no measured data\n"), std::string::npos) << out;
  EXPECT_NE(out.find("    MILL: " + p("out") + "/mill_creek.calibrated.dat\n"), std::string::npos) << out;
  // The calibrated network runs, its reaches carrying their changes.
  EXPECT_NE(read(dir / "out" / "mill_creek.calibrated.dat").find("SEDI "), std::string::npos);
  // SEDI was fitted for MILL alone, so the head of the main river's deck, where the changes are
  // listed, must not mention it.
  EXPECT_EQ(read(dir / "out" / "cobb_main.calibrated.dat").substr(0, 120).find("SEDI"), std::string::npos);
  std::vector<engine::Finding> findings;
  std::string error;
  engine::Network calibrated;
  // The written file goes back through the engine's own network reader, which must accept it under
  // its new names.
  EXPECT_TRUE(engine::Network::load((dir / "out" / "cobb_river.calibrated.net").string(), calibrated, findings, error)) << error;
}

TEST_F(CalibrateStudy, BadStudiesAreRefusedAndWriteNothing) {
  // Cuts the autumn deck at its last HALT and puts back only that line. What followed is where a
  // deck names its measured data, so nodata.dat names none.
  std::ofstream(dir / "nodata.dat") << read(dir / "autumn.dat").substr(0, read(dir / "autumn.dat").rfind("HALT")) + "HALT\n";
  const std::string csv = p("out/fit.csv");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string error;
  } cases[] = {
      {{deck.string(), p("autumn.dat"), "--fit", "COXY@AUGUST", "--obs", "cobb_river=" + survey.string(), "--csv", csv}, 2,
       "the study has no deck or reach named AUGUST (in COXY@AUGUST)"},
      {{deck.string(), p("autumn.dat"), "--fit", "COXY", "--obs", "august=" + survey.string(), "--csv", csv}, 1,
       "the study has no deck or reach named august (measured data " + survey.string() + ")"},
      {{deck.string(), p("nodata.dat"), "--fit", "COXY", "--obs", "cobb_river=" + survey.string(), "--csv", csv}, 1,
       "the deck nodata names no measured-data file after HALT: give one with --obs nodata=FILE"},
      {{deck.string(), p("autumn.dat"), "--fit", "COXY", "--csv", csv}, 1,
       "cannot read the measured-data file " + p("cobb_river.ovl")},
      {{deck.string(), p("autumn.dat"), "--fit", "COXY", "--obs", survey.string()}, 2,
       "--obs FILE is for one deck: give --obs NAME=FILE for each deck or reach"},
      {{deck.string(), p("autumn.dat"), "--fit", "COXY", "--obs", "cobb_river=" + survey.string(), "--out",
        "cobb_river=" + survey.string()}, 2, "--out " + survey.string() + " is an input of the command: it is never written over"},
      {{deck.string(), p("autumn.dat"), "--fit", "COXY", "--obs", "cobb_river=" + survey.string(), "--out", "mill=x.dat"}, 2,
       "--out mill=x.dat: the study has no deck or network named mill (a network's reaches are written beside its file)"},
      {{deck.string(), p("out/cobb_river.dat"), "--fit", "COXY", "--csv", csv}, 1, "two inputs are named cobb_river"},
  };
  // A second deck with the same file name in another folder: both inputs would be called
  // cobb_river, and names must be unique in a study.
  fs::copy_file(deck, dir / "out" / "cobb_river.dat");
  // Takes away the data file that the summer deck names, so the row that gives no --obs has
  // nothing to read.
  fs::remove(dir / "cobb_river.ovl");
  for (const auto& c : cases) {
    EXPECT_EQ(calibrate(c.args), c.status) << c.error;
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    // Here the printed text need not be empty; it must only lack the heading that comes with the
    // results of a fit.
    EXPECT_EQ(out.find("Goodness of fit"), std::string::npos) << c.error;
    EXPECT_FALSE(fs::exists(csv));
  }
}

}  // namespace
}  // namespace halveron::cli
