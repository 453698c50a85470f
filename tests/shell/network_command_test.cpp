// The commands on the example network as an engineer types them: check, run (each reach's
// files beside its deck, the summary, one profiles table, the network's sensitivity table),
// plot of a reach and of a path, and a network the check refuses, which writes nothing.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "support/file_text.h"

namespace {

namespace fs = std::filesystem;
using halveron::test_support::read_file;
using halveron::test_support::write_file;

class NetworkCommand : public testing::Test {
 protected:
  void SetUp() override {
    top = fs::weakly_canonical(fs::path(testing::TempDir()) /
                               ("network_cli_" + std::to_string(::getpid()) + "_" +
                                testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(top);
    fs::create_directories(top);
    fs::copy(fs::path(HALVERON_SOURCE_DIR) / "examples", top / "examples", fs::copy_options::recursive);
    net = top / "examples" / "cobb_network";
  }
  void TearDown() override { fs::remove_all(top); }

  // `halveron ARGS` started in the network's folder; the exit status. `leak_check` false: the
  // sanitizer build's leak checker is off for that process (its tracer crashes now and then at
  // the exit of a process that drew through the Qt plugin).
  int halveron(const std::string& args, bool leak_check = true) {
    const std::string env = leak_check ? "" : "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" ";
    const std::string command = "cd '" + net.string() + "' && " + env + "'" HALVERON_BINARY "' " + args + " >'" +
                                (top / "stdout.txt").string() + "' 2>'" + (top / "stderr.txt").string() + "'";
    const int status = std::system(command.c_str());
    out = read_file(top / "stdout.txt");
    err = read_file(top / "stderr.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path top, net;
  std::string out, err;
};

std::size_t lines_of(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += c == '\n' ? 1 : 0;
  return n;
}

TEST_F(NetworkCommand, CheckRunAndProfilesOfTheExample) {
  ASSERT_EQ(halveron("check cobb_river.net"), 0) << out << err;
  EXPECT_NE(out.find("cobb_river.net: 0 errors, 0 warnings, 20 notes"), std::string::npos) << out;
  EXPECT_NE(out.find("cobb_main.dat:122:1: note: this card stands for tributary MILL"), std::string::npos);

  ASSERT_EQ(halveron("run cobb_river.net --profiles all.csv"), 0) << out << err;
  for (const char* report : {"cobb_main.out", "mill_creek.out", "cedar_run.out"}) EXPECT_TRUE(fs::exists(net / report));
  // Mill Creek's outflow is the main stem's point inflow at mile 24, in its flow table.
  EXPECT_NE(read_file(net / "mill_creek.out").find("OUTFLOW AT DOWNSTREAM JUNCTION =      35.2 CFS"), std::string::npos);
  EXPECT_NE(read_file(net / "cobb_main.out").find("49     24.00     3.525E+01"), std::string::npos);
  EXPECT_NE(out.find("..... REACH MILL: mill_creek.dat"), std::string::npos);
  EXPECT_NE(out.find("SYSTEM MINIMUM DO 4.67 MG/L IN REACH COBB AT RIVER MILE 9.00"), std::string::npos) << out;
  const std::string csv = read_file(net / "all.csv");
  EXPECT_EQ(csv.rfind("reach,junction,river mile,", 0), 0u);
  EXPECT_EQ(lines_of(csv), 1u + 61u + 17u + 11u);  // the header, then every junction of every reach
  EXPECT_NE(csv.find("\nMILL,17,8,"), std::string::npos);

  ASSERT_EQ(halveron("run cobb_river.net --set sensflag=T"), 0) << out << err;
  const std::string table = read_file(net / "cobb_river.snt");
  EXPECT_EQ(lines_of(table), 4u + 7u) << table;  // the base run and six sensitivity runs
  EXPECT_NE(table.find("BASE RUN"), std::string::npos);
  EXPECT_TRUE(fs::exists(net / "cobb_main.snt"));
}

TEST_F(NetworkCommand, PlotsOfAReachAndOfAPath) {
  EXPECT_EQ(halveron("plot cobb_river.net --path MILL --out path.svg", false), 0) << err;
  const std::string svg = read_file(net / "path.svg");
  EXPECT_NE(svg.find("PATH FROM MILL TO THE OUTLET COBB"), std::string::npos);
  EXPECT_NE(svg.find("MILL JOINS COBB"), std::string::npos);
  EXPECT_EQ(halveron("plot cobb_river.net --reach CEDAR --out cedar.png", false), 0) << err;
  EXPECT_GT(fs::file_size(net / "cedar.png"), 1000u);
  struct Refused {
    const char* args;
    int status;
    const char* message;
  };
  const Refused refused[] = {
      {"plot cobb_river.net --out x.png", 2, "a network file needs one of --reach NAME or --path NAME"},
      {"plot cobb_river.net --reach MILL --path MILL --out x.png", 2, "needs one of --reach"},
      {"plot cobb_river.net --path OTTER --out x.png", 2, "the network has no reach named OTTER"},
      {"plot ../cobb_river.dat --reach MILL --out x.png", 2, "--reach and --path are for a network file"},
  };
  fs::remove(net / "cobb_main.out");
  for (const Refused& r : refused) {
    EXPECT_EQ(halveron(r.args), r.status) << r.args;
    EXPECT_NE(err.find(r.message), std::string::npos) << r.args << ": " << err;
    EXPECT_FALSE(fs::exists(net / "x.png"));
    EXPECT_FALSE(fs::exists(net / "cobb_main.out")) << r.args << ": a refused plot runs no reach";
  }
}

// The creamery on Mill Creek allocated against the standards of every reach: the sag of the
// main stem binds; the tables name the reach, and only the creek's deck is written, as its
// file with the creamery's concentrations changed.
TEST_F(NetworkCommand, AllocationOfALoadOnATributary) {
  fs::create_directory(net / "permits");
  ASSERT_EQ(halveron("allocate cobb_river.net --load CREA@MILL --csv c.csv --tmdl t.csv --out-dir permits"), 0) << err;
  EXPECT_NE(out.find("binding junction 28 at river mile 13.50 (reach COBB): DO 5.000 mg/L"), std::string::npos) << out;
  const std::string csv = read_file(net / "c.csv");
  EXPECT_EQ(csv.substr(0, csv.find(',', csv.find(',') + 1)), "reach,label");
  EXPECT_NE(csv.find("\nMILL,CREA@MILL,CBOD,3,3,40,"), std::string::npos) << csv;
  const std::string table = read_file(net / "t.csv");
  EXPECT_NE(table.find("\nMILL,CBOD,WLA,CREA@MILL,3,"), std::string::npos) << table;
  EXPECT_NE(table.find("\nCOBB,CBOD,LA,LOAD@21,21,"), std::string::npos) << table;
  EXPECT_NE(table.find("\n,CBOD,capacity,,,"), std::string::npos) << table;
  std::vector<std::string> written;
  for (const auto& e : fs::directory_iterator(net / "permits")) written.push_back(e.path().filename().string());
  EXPECT_EQ(written, std::vector<std::string>{"mill_creek.allocated.dat"});
  const std::string before = read_file(net / "mill_creek.dat"), after = read_file(net / "permits" / "mill_creek.allocated.dat");
  ASSERT_EQ(before.size(), after.size());
  int differ = 0;
  for (std::size_t i = 0; i < before.size(); ++i) differ += before[i] != after[i];
  EXPECT_GT(differ, 0);
  EXPECT_LE(differ, 20);  // two concentration fields of ten columns

  EXPECT_EQ(halveron("allocate cobb_river.net --load CREA@NOPE"), 2);
  EXPECT_NE(err.find("halveron allocate: load 'CREA@NOPE': no deck or reach is named NOPE"), std::string::npos) << err;
  EXPECT_EQ(halveron("allocate cobb_river.net --load LOAD"), 2);
  EXPECT_NE(err.find("halveron allocate: reach COBB: load 'LOAD' is at several river miles"), std::string::npos) << err;
}

// Uncertainty and global sensitivity of the example network, and of the network with the
// single-deck river beside it: the tables name each row's deck and reach, the printout the
// unit of the minimum and each reach's standards.
TEST_F(NetworkCommand, UncertaintyAndSensitivityOfTheNetworkAndOfSeveralInputs) {
  write_file(net / "mill.unc", "SEDI@MILL uniform 0 100\nCOXY normal 0 10\n");
  ASSERT_EQ(halveron("uncertainty cobb_river.net --spec mill.unc --runs 20 --csv u.csv --samples s.csv"), 0) << out << err;
  EXPECT_EQ(out.find("warning: this card stands for"), std::string::npos) << "the network's notes are for check";
  EXPECT_NE(out.find("DO minimum lies in: COBB"), std::string::npos) << out;
  EXPECT_NE(out.find("  MILL: 5.00 mg/L from mile 8.00 to 0.00: "), std::string::npos) << out;
  const std::string csv = read_file(net / "u.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "reach,junction,river_mile,river_km,quantity,unit,base,mean,sd,p05,p25,p50,p75,p95,p_below_standard");
  for (const char* reach : {"\nCOBB,1,", "\nMILL,1,", "\nCEDAR,1,"}) EXPECT_NE(csv.find(reach), std::string::npos) << reach;
  EXPECT_NE(read_file(net / "s.csv").find(",do_minimum_unit,ok\n"), std::string::npos);
  // One standard for every reach instead of their measured data's.
  ASSERT_EQ(halveron("uncertainty cobb_river.net --spec mill.unc --runs 20 --standard 9"), 0) << out << err;
  for (const char* reach : {"COBB", "MILL", "CEDAR"})
    EXPECT_NE(out.find(std::string("  ") + reach + ": 9.00 mg/L over the whole river: 1.000\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("from mile"), std::string::npos) << out;

  write_file(net / "july.net", read_file(net / "cobb_river.net"));
  ASSERT_EQ(halveron("uncertainty ../cobb_river.dat july.net --spec ../cobb_river.unc --runs 10 --csv two.csv "
                     "--obs MILL=mill_creek.ovl"),
            0)
      << out << err;
  EXPECT_EQ(read_file(net / "two.csv").substr(0, 11), "deck,reach,");
  EXPECT_NE(read_file(net / "two.csv").find("\njuly,COBB,1,"), std::string::npos);
  EXPECT_NE(read_file(net / "two.csv").find("\ncobb_river,,1,"), std::string::npos);

  ASSERT_EQ(halveron("sensitivity cobb_river.net --spec mill.unc --method morris --runs 4 --quantity 5 --csv g.csv"), 0)
      << out << err;
  EXPECT_EQ(read_file(net / "g.csv").substr(0, 6), "reach,");
  EXPECT_NE(out.find("at junction "), std::string::npos);

  const struct {
    const char* args;
    int status;
    const char* message;
  } refused[] = {
      {"uncertainty cobb_river.net --spec mill.unc --plot x.png", 2, "--plot draws the graph of one deck"},
      {"uncertainty cobb_river.net --spec mill.unc --obs mill_creek.ovl", 2, "invalid value 'mill_creek.ovl' of --obs"},
      {"uncertainty cobb_river.net --spec mill.unc --obs OTTER=mill_creek.ovl", 1, "the study has no deck or reach named OTTER"},
      // A network's reaches have their own surveys: one file for all of them is no one's.
      {"uncertainty cobb_river.net --spec mill.unc --obs cobb_river=mill_creek.ovl", 1,
       "the study has no deck or reach named cobb_river"},
      {"uncertainty cobb_river.net cobb_river.net --spec mill.unc", 1, "two inputs are named cobb_river"},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(halveron(r.args), r.status) << r.args;
    EXPECT_NE(err.find(r.message), std::string::npos) << r.args << ": " << err;
  }
}

TEST_F(NetworkCommand, ARefusedNetworkRunsNothing) {
  write_file(net / "bad.net", "REACH COBB cobb_main.dat\nREACH MILL mill_creek.dat\nJOIN MILL INTO COBB AT 31.0\n");
  EXPECT_EQ(halveron("check bad.net"), 1);
  EXPECT_NE(out.find("bad.net:3:24: error: river mile 31.0 is outside reach COBB (miles 0 to 30)"), std::string::npos)
      << out;
  EXPECT_EQ(halveron("run bad.net"), 1);
  EXPECT_NE(err.find("river mile 31.0 is outside reach COBB"), std::string::npos) << err;
  for (const char* report : {"cobb_main.out", "mill_creek.out", "temp.txt"}) EXPECT_FALSE(fs::exists(net / report));
}

}  // namespace
