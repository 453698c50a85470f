// A file saved with a UTF-8 byte-order mark reads exactly like its twin without one, in every
// reader of the user's files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/check/deck_check.h"
#include "engine/deck/parameter_distributions.h"
#include "engine/deck/preferences.h"
#include "engine/deck/sensitivity_parameters.h"
#include "engine/files/file_names.h"
#include "engine/run/execution.h"
#include "engine/run/model_run.h"
#include "graphics/measured_data.h"
#include "records/record.h"
#include "support/file_text.h"

namespace halveron::engine {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

const fs::path kExamples = fs::path(HALVERON_SOURCE_DIR) / "examples";

struct ByteOrderMark : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("bom_" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  // The example file `name` with a mark before its first line, in the test's folder.
  fs::path marked(const std::string& name) {
    // The marked copy keeps the example's name, so a reader that derives file names from the
    // deck's still finds it.
    write_file(dir / name, std::string(records::kByteOrderMark) + read_file(kExamples / name));
    return dir / name;
  }
};

TEST_F(ByteOrderMark, EveryReaderDropsIt) {
  const std::string mark(records::kByteOrderMark);

  const fs::path deck = marked("cobb_river.dat");
  std::string error;
  const auto read = Deck::read(deck, error);
  ASSERT_TRUE(read) << error;
  // The text equals the unmarked example, so the mark is dropped on reading and not carried along
  // in the deck.
  EXPECT_EQ(read->text(), read_file(kExamples / "cobb_river.dat"));
  // Qualified because the variable run hides the function of that name from here on.
  const RunResult run = engine::run(*read, {});
  EXPECT_TRUE(run.ok);
  // A mark left in place would take up the first three bytes of the title.
  EXPECT_EQ(run.title.substr(0, 4), "COBB");

  marked("cobb_river.ovl");
  std::vector<Finding> findings;
  CheckFiles files;
  files.deck = deck.string();
  ASSERT_TRUE(check_files(files, findings, error)) << error;
  EXPECT_TRUE(findings.empty()) << findings.front().message;

  graphics::MeasuredData obs;
  graphics::ObsSource source;
  source.overlay_file = (dir / "cobb_river.ovl").string();
  int nerror = 0;
  graphics::read_observations(obs, source, nerror);
  EXPECT_EQ(nerror, 0);
  // A count of no errors could also mean that nothing was recognised, so stations must have been
  // read too.
  EXPECT_GT(obs.n_stations, 0);

  FileNames names;
  names.datafile = deck.string();
  // The other file names come from the deck's path, so this has to run before read_parameters uses
  // them.
  derive_file_names(names, "");
  marked("cobb_river.sen");
  const SensitivitySets sets = read_parameters(names);
  ASSERT_FALSE(sets.sets.empty());
  EXPECT_LE(sets.sets[0].code_index, 40) << "the first code is known: " << sets.sets[0].code;

  std::vector<std::string> problems;
  // This reader takes text and not a path, so the mark is put in front of the string.
  EXPECT_TRUE(parse_distributions(mark + "COXY normal 0 12\n", "rates.unc", problems)) << problems.front();

  // The setting stands directly behind the mark: a mark left in would become part of its key, and
  // sensflag would not be recognised.
  write_file(dir / "halveron.ini", mark + "sensflag=T\n");
  EXPECT_TRUE(read_preferences((dir / "halveron.ini").string(), false).sensflag);
}

}  // namespace
}  // namespace halveron::engine
