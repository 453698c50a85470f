// The worked example of several surveys in the calibration guide (docs/calibration.md): its
// commands, run on a copy of the examples, print what the guide shows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/file_text.h"

namespace {

namespace fs = std::filesystem;
using halveron::test_support::read_file;

// The text of the first two fenced blocks after `heading`: the commands and what they print.
std::pair<std::string, std::string> example_after(const std::string& guide, const std::string& heading) {
  std::istringstream in(guide.substr(guide.find(heading)));
  std::vector<std::string> blocks;
  std::string line, block;
  bool open = false;
  while (blocks.size() < 2 && std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      if (open) blocks.push_back(block);
      open = !open;
      block.clear();
    } else if (open) {
      block += line + "\n";
    }
  }
  return {blocks.size() > 0 ? blocks[0] : "", blocks.size() > 1 ? blocks[1] : ""};
}

TEST(CalibrationGuide, TheTwoSurveyExamplePrintsWhatTheGuideShows) {
  const std::string guide = read_file(fs::path(HALVERON_SOURCE_DIR) / "docs" / "calibration.md");
  const auto [commands, shown] = example_after(guide, "### A worked example: two surveys at two flows");
  ASSERT_NE(commands.find("halveron calibrate cobb_river.dat cobb_river_autumn.dat"), std::string::npos) << commands;
  const fs::path dir = fs::temp_directory_path() / ("calibration_guide_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::copy(fs::path(HALVERON_SOURCE_DIR) / "examples", dir / "examples", fs::copy_options::recursive);
  const std::string script = "cd '" + dir.string() + "' && halveron() { '" HALVERON_BINARY "' \"$@\"; } && " + commands;
  {
    std::ofstream(dir / "example.sh") << script;
  }
  const int status = std::system(("sh '" + (dir / "example.sh").string() + "' >'" + (dir / "out.txt").string() +
                                  "' 2>'" + (dir / "err.txt").string() + "'")
                                     .c_str());
  EXPECT_EQ(status, 0) << read_file(dir / "err.txt");
  EXPECT_EQ(read_file(dir / "out.txt"), shown);
  // The calibrated decks and the residuals it names are there.
  for (const char* file : {"calibrated/cobb_river.calibrated.dat", "calibrated/cobb_river_autumn.calibrated.dat",
                           "residuals.csv"}) {
    EXPECT_TRUE(fs::exists(dir / "examples" / file)) << file;
  }
  fs::remove_all(dir);
}

}  // namespace
