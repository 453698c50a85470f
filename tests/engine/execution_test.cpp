// Executions as the front ends make them: parallel sensitivity runs emitted in the order of a
// one-by-one analysis, several executions at once in threads (this target also runs under
// ThreadSanitizer), the slots of each run, and the files of the user's that are never touched.

#include "engine/run/execution.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "support/file_text.h"
#include "support/batch_log.h"

namespace halveron::engine {
namespace {

namespace fs = std::filesystem;

using halveron::test_support::read_file;

std::string example_text(const char* ext) {
  return read_file(fs::path(HALVERON_SOURCE_DIR) / "examples" / (std::string("cobb_river") + ext));
}

// A folder of its own for each use, removed at the end.
struct Folder {
  explicit Folder(const std::string& name)
      : path(fs::weakly_canonical(fs::path(testing::TempDir()) /
                                  ("execution_" + std::to_string(::getpid()) + "_" + name + "_" +
                                   testing::UnitTest::GetInstance()->current_test_info()->name()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  fs::path path;
};

SensitivitySets sets_of(std::initializer_list<std::pair<const char*, std::vector<float>>> rows) {
  SensitivitySets p;
  for (const auto& [code, values] : rows) {
    SensitivitySet& set = p.sets.emplace_back();
    set.code = records::fixed(code, 8);
    set.code_index = sensitivity_code_index(code);
    std::copy(values.begin(), values.end(), set.values.begin());
  }
  return p;
}

// The example with sensitivity and kept plot files, the deck given as text under one name, the
// outputs in `out`; every output file's bytes by name.
struct Outcome {
  ExecutionResult result;
  std::map<std::string, std::string> files;
};

Outcome execute_example(const fs::path& out, int jobs, const SensitivitySets& sets, const std::string& deck = {}) {
  ExecutionRequest rq;
  rq.deck_path = "/rivers/cobb_river.dat";  // names the outputs and the report header only
  rq.deck_text = deck.empty() ? example_text(".dat") : deck;
  rq.output_folder = out.string();
  rq.sensitivity = true;
  rq.parameters = sets;
  rq.write.plot_files = true;
  rq.jobs = jobs;
  rq.clock = [] { return model::LocalTime{2026, 12, 22, 9, 30}; };
  Outcome o;
  o.result = execute(rq);
  for (const auto& e : fs::directory_iterator(out)) o.files[e.path().filename().string()] = read_file(e.path());
  return o;
}

const SensitivitySets kExampleSets = sets_of({{"COXY", {20, -20}}, {"TEMP", {2, -2}}, {"SEDI", {50, -50}}});

TEST(Execution, ParallelRunsWriteTheBytesOfAOneByOneAnalysis) {
  Folder one("one"), many("many");
  const Outcome a = execute_example(one.path, 1, kExampleSets);
  const Outcome b = execute_example(many.path, 4, kExampleSets);
  ASSERT_TRUE(a.result.normal) << a.result.window_lines.back();
  EXPECT_EQ(a.result.window_lines, b.result.window_lines);
  EXPECT_EQ(a.files, b.files);
  for (const char* name : {"cobb_river.out", "cobb_river.snt", "cobb_river.pb1", "cobb_river.ps1", "temp.txt"}) {
    EXPECT_EQ(a.files.count(name), 1u) << name;
  }
  EXPECT_EQ(a.files.size(), 5u) << "no scratch file is left behind";
  ASSERT_EQ(b.result.runs.size(), 7u);
  EXPECT_EQ(b.result.runs[3].set, 2);
  EXPECT_EQ(b.result.runs[3].column, 1);
  EXPECT_EQ(b.result.runs[3].value, 2.0f);
}

// The relative paths of a request start in the folder it names, never in the current
// directory; a request that names none is refused before anything is written.
TEST(Execution, RelativePathsStartInTheRequestsFolder) {
  Folder base("base");
  fs::create_directories(base.path / "decks" / "out");
  test_support::write_file(base.path / "decks" / "cobb_river.dat", example_text(".dat"));
  ExecutionRequest rq;
  rq.deck_path = "decks/cobb_river.dat";
  rq.output_folder = "decks/out";
  rq.write.profiles_csv = "decks/out/profiles.csv";
  rq.clock = [] { return model::LocalTime{2026, 12, 22, 9, 30}; };
  const ExecutionResult refused = execute(rq);
  EXPECT_FALSE(refused.normal);
  ASSERT_FALSE(refused.window_lines.empty());
  EXPECT_EQ(refused.window_lines.back(), "decks/cobb_river.dat IS A RELATIVE PATH AND THE REQUEST GIVES NO FOLDER IT STARTS IN");
  EXPECT_TRUE(fs::is_empty(base.path / "decks" / "out"));

  rq.base_folder = base.path.string();
  const ExecutionResult ran = execute(rq);
  EXPECT_TRUE(ran.normal) << ran.window_lines.back();
  EXPECT_EQ(ran.files.datafile, (base.path / "decks" / "cobb_river.dat").string());
  for (const char* name : {"cobb_river.out", "profiles.csv", "temp.txt"})
    EXPECT_TRUE(fs::exists(base.path / "decks" / "out" / name)) << name;
}

// No jobs given: the runs go on one thread per core, with the bytes of one thread.
TEST(Execution, NoJobsRunsOneThreadPerCoreWithTheSameBytes) {
  Folder one("one"), cores("cores");
  const Outcome a = execute_example(one.path, 1, kExampleSets);
  test_support::BatchLog log;
  const Outcome b = execute_example(cores.path, 0, kExampleSets);
  test_support::expect_one_thread_per_core(log, 1);
  ASSERT_TRUE(b.result.normal);
  EXPECT_EQ(a.result.window_lines, b.result.window_lines);
  EXPECT_EQ(a.files, b.files);
}

TEST(Execution, ARunThatEndsWithErrorsEndsTheAnalysisAsOneByOne) {
  // The second run has no depth: the analysis ends there, whatever ran beyond it.
  const SensitivitySets sets = sets_of({{"DEPTH", {10, -100}}, {"COXY", {10, 20, 30}}});
  Folder one("one"), many("many");
  const Outcome a = execute_example(one.path, 1, sets);
  const Outcome b = execute_example(many.path, 4, sets);
  EXPECT_FALSE(a.result.normal);
  EXPECT_EQ(a.result.runs.size(), 3u) << "base, DEPTH 10 and the failing run";
  EXPECT_EQ(a.result.window_lines.back(), "    ..... EXECUTION TERMINATED WITH ERRORS");
  EXPECT_EQ(a.result.window_lines, b.result.window_lines);
  EXPECT_EQ(a.files, b.files);
  EXPECT_EQ(a.files.count("cobb_river.snt"), 0u);
}

TEST(Execution, EachRunPerturbsOnlyItsOwnSlot) {
  // A TEMP set followed by another set: that set's runs see no temperature shift (slot 7 back
  // to 0, not to the factor 1), and each equals a run with its change alone.
  Folder out("out");
  const SensitivitySets sets = sets_of({{"TEMP", {2}}, {"COXY", {10}}, {"WIDTH", {-5}}});
  const Outcome o = execute_example(out.path, 2, sets);
  ASSERT_TRUE(o.result.normal);
  const Deck deck = Deck::from_text(example_text(".dat"), "/rivers/cobb_river.dat");
  const char* codes[] = {"TEMP", "COXY", "WIDTH"};
  const float values[] = {2, 10, -5};
  for (int k = 0; k < 3; ++k) {
    RunOptions alone;
    alone.changes = {{codes[k], values[k]}};
    const RunResult expected = run(deck, alone);
    const RunResult& got = o.result.runs[static_cast<std::size_t>(k) + 1].result;
    SCOPED_TRACE(codes[k]);
    for (int r = 1; r <= kRecords; ++r) EXPECT_EQ(got.profiles.record[r], expected.profiles.record[r]) << r;
  }
}

TEST(Execution, SeveralExecutionsAtOnceEqualTheirSoloOutputs) {
  const std::string small = read_file(fs::path(HALVERON_FIXTURES) / "shell" / "small_river.dat");
  auto solo = [&](int k, const fs::path& out) {
    return k % 2 == 0 ? execute_example(out, 2, kExampleSets) : execute_example(out, 2, sets_of({{"COXY", {10}}}), small);
  };
  std::vector<Outcome> expected;
  for (int k = 0; k < 2; ++k) {
    Folder f("solo" + std::to_string(k));
    expected.push_back(solo(k, f.path));
  }
  constexpr int kThreads = 4;
  std::vector<Outcome> got(kThreads);
  {
    std::vector<std::unique_ptr<Folder>> folders;
    for (int k = 0; k < kThreads; ++k) folders.push_back(std::make_unique<Folder>("thread" + std::to_string(k)));
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k) threads.emplace_back([&, k] { got[k] = solo(k, folders[k]->path); });
    for (std::thread& t : threads) t.join();
  }
  for (int k = 0; k < kThreads; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(got[k].result.normal);
    EXPECT_EQ(got[k].result.window_lines, expected[k % 2].result.window_lines);
    EXPECT_EQ(got[k].files, expected[k % 2].files);
  }
}

TEST(Execution, FilesOfTheUsersAreNeverWrittenOverOrDeleted) {
  Folder out("out");
  std::ofstream(out.path / "temp.txt") << "my notes\n";
  std::ofstream(out.path / "plotfile.pb1") << "mine\n";
  const Outcome o = execute_example(out.path, 2, kExampleSets);
  ASSERT_TRUE(o.result.normal);
  EXPECT_EQ(o.files.at("temp.txt"), "my notes\n");
  EXPECT_EQ(o.files.at("plotfile.pb1"), "mine\n");
  const std::string told =
      " ***** FLOW TRACE NOT WRITTEN, A FILE OF ANOTHER KIND HAS ITS NAME: " + (out.path / "temp.txt").string();
  EXPECT_EQ(std::count(o.result.window_lines.begin(), o.result.window_lines.end(), told), 1);

  // A trace of the program's own is replaced by the next execution's.
  fs::remove(out.path / "temp.txt");
  const Outcome first = execute_example(out.path, 1, sets_of({{"DEPTH", {10}}}));
  const Outcome second = execute_example(out.path, 1, kExampleSets);
  EXPECT_NE(first.files.at("temp.txt"), second.files.at("temp.txt"));
  EXPECT_EQ(std::count_if(second.result.window_lines.begin(), second.result.window_lines.end(),
                          [](const std::string& l) { return l.find("FLOW TRACE") != std::string::npos; }),
            0);
}

TEST(Execution, NoParameterFileMeansNoParametersAndNoFile) {
  Folder out("out");
  std::ofstream(out.path / "river.dat") << read_file(fs::path(HALVERON_FIXTURES) / "shell" / "small_river.dat");
  ExecutionRequest rq;
  rq.deck_path = (out.path / "river.dat").string();
  rq.sensitivity = true;
  rq.overlay = false;  // the measured-data file the deck names is not there
  const ExecutionResult x = execute(rq);
  EXPECT_FALSE(x.normal);
  EXPECT_EQ(x.window_lines, (std::vector<std::string>{
                                "    ..... SENSITIVITY IS ENABLED BUT THERE ARE NO SENSITIVITY PARAMETERS",
                                "    ..... EXECUTION TERMINATED WITH ERRORS"}));
  EXPECT_FALSE(fs::exists(out.path / "river.sen"));
  EXPECT_FALSE(fs::exists(out.path / "river.out"));
}

}  // namespace
}  // namespace halveron::engine
