#pragma once
// A river for the tests of studies, in a folder of the test's own: two surveys as decks (JULY,
// sept) and a network RIVER.net whose tributary MILL carries an outfall.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/check/analysis_gate.h"
#include "engine/reach_deck.h"
#include "engine/study/study.h"
#include "support/file_text.h"

namespace halveron::engine::study_fixture {

struct Folder {
  Folder()
      : path(std::filesystem::weakly_canonical(std::filesystem::path(testing::TempDir()) /
                                               ("study_" + std::to_string(::getpid()) + "_" +
                                                testing::UnitTest::GetInstance()->current_test_info()->name()))) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  void file(const std::string& name, const std::string& text) const { test_support::write_file(path / name, text); }
  std::filesystem::path path;
};

inline void write_river(const Folder& f, int sept_miles = 10) {
  f.file("JULY.dat", reach_deck("JULY", 10, 50, {"CBOD", "DO"}));
  f.file("sept.dat", reach_deck("SEPT", sept_miles, 30, {"CBOD", "DO"}));
  f.file("main.dat", reach_deck("MAIN", 10, 50, {"CBOD", "DO"}));
  f.file("mill.dat", reach_deck("MILL", 4, 10, {"CBOD", "DO"},
                                {{"F", "MILLWWTP         2.0       4.0\n"}, {"CBOD", "MILLWWTP         2.0       4.0      60.0\n"}}));
  f.file("RIVER.net", "REACH MAIN main.dat\nREACH MILL mill.dat\nJOIN MILL INTO MAIN AT 6.0\n");
}

struct Loaded {
  bool ok = false;
  Study study;
  InputCheck check;
};

// The inputs through the analysis gate, relative to the folder.
inline Loaded load(const Folder& f, std::vector<std::string> paths) {
  AnalysisInputs in;
  in.deck_path = paths.front();
  in.more_paths.assign(paths.begin() + 1, paths.end());
  in.base_folder = f.path.string();
  in.networks = true;
  Loaded out;
  out.check = check_analysis_inputs(in, &out.study);
  out.ok = out.check.passed();
  return out;
}

}  // namespace halveron::engine::study_fixture
