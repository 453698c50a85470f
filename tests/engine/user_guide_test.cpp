// The user's guide to the files (docs/decks.md) against the program: every example deck in
// it checks clean and runs, its measured-data and parameter examples check clean with it,
// every card fragment is part of an example deck, and its tables name every code, key and
// plot record the program knows.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/check/deck_check.h"
#include "engine/network/network_file.h"
#include "engine/run/model_run.h"
#include "graphics/plot_records.h"
#include "model/network_data.h"
#include "model/run_driver.h"
#include "model/sensitivity_codes.h"

namespace halveron::engine {
namespace {

struct Example {
  std::string kind;  // the fence's tag: deck, measured, sensitivity, fragment, text
  std::string text;
  int line;          // where the fence opens in the guide
};

// A guide that cannot be opened yields an empty string, and so no examples; the tests' checks that
// a kind is not empty then fail instead of looping over nothing.
std::string guide_text() {
  std::ifstream in(HALVERON_SOURCE_DIR "/docs/decks.md");
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Fences are seen only at the start of a line and alternate between opening and closing. The whole
// rest of the opening line is the kind, so a tag must match exactly to be picked up.
std::vector<Example> examples(const std::string& guide) {
  std::vector<Example> found;
  std::istringstream in(guide);
  std::string line;
  Example* open = nullptr;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.rfind("```", 0) == 0) {
      if (open == nullptr) {
        found.push_back({line.substr(3), "", number});
        // The pointer into found stays valid because the next push_back, which may move the
        // elements, happens only after a closing fence has reset it.
        open = &found.back();
      } else {
        open = nullptr;
      }
    } else if (open != nullptr) {
      // getline drops the line end, so it is put back; every non-empty example therefore ends with
      // a newline, which the fragment and network comparisons count on.
      open->text += line + "\n";
    }
  }
  return found;
}

// Tests compare this text with an empty string, not a count with 0, so a failure prints each
// finding with its place.
std::string describe(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings) out += f.file + ":" + std::to_string(f.line) + ": " + f.message + "\n";
  return out;
}

class UserGuide : public ::testing::Test {
 protected:
  // Must stay declared before all, which is built from it: members are initialised in the order of
  // declaration.
  std::string guide = guide_text();
  std::vector<Example> all = examples(guide);
  // The pointers refer to elements of all, not to the returned vector, so they outlive it as long
  // as all is left unchanged.
  std::vector<const Example*> of(const std::string& kind) const {
    std::vector<const Example*> out;
    for (const Example& e : all)
      if (e.kind == kind) out.push_back(&e);
    return out;
  }
};

TEST_F(UserGuide, ExampleDecksCheckCleanAndRun) {
  ASSERT_FALSE(of("deck").empty());
  for (const Example* e : of("deck")) {
    SCOPED_TRACE("deck at line " + std::to_string(e->line) + " of docs/decks.md");
    // The two empty places are for measured data and a parameter file; here the deck is checked
    // alone.
    EXPECT_EQ(describe(check_deck({{"deck", e->text}, {}, {}})), "");
    EXPECT_TRUE(run(Deck::from_text(e->text, "deck"), {}).ok);
  }
}

TEST_F(UserGuide, MeasuredDataAndParameterExamplesCheckCleanWithTheDeck) {
  // The guide's first deck is the partner of all its measured-data and parameter examples, so
  // putting another deck ahead of it changes what they are checked against.
  const std::string deck = of("deck").front()->text;
  ASSERT_FALSE(of("measured").empty());
  ASSERT_FALSE(of("sensitivity").empty());
  for (const Example* e : of("measured")) {
    SCOPED_TRACE("measured data at line " + std::to_string(e->line));
    EXPECT_EQ(describe(check_deck({{"deck", deck}, CheckedText{"obs", e->text}, {}})), "");
  }
  for (const Example* e : of("sensitivity")) {
    SCOPED_TRACE("parameter file at line " + std::to_string(e->line));
    EXPECT_EQ(describe(check_deck({{"deck", deck}, {}, CheckedText{"sen", e->text}})), "");
  }
}

TEST_F(UserGuide, EveryFragmentIsPartOfAnExampleDeck) {
  ASSERT_FALSE(of("fragment").empty());
  for (const Example* f : of("fragment")) {
    bool found = false;
    // The newline put before both texts makes a match begin at the start of a line, and the
    // fragment's own last newline makes it end at one: "HEAD 1" does not match inside "HEAD 10".
    for (const Example* d : of("deck")) found = found || ("\n" + d->text).find("\n" + f->text) != std::string::npos;
    EXPECT_TRUE(found) << "fragment at line " << f->line << " is not in an example deck:\n" << f->text;
  }
}

TEST_F(UserGuide, NetworkExamplesReadWithoutFindings) {
  ASSERT_FALSE(of("network").empty());
  for (const Example* e : of("network")) {
    std::vector<Finding> findings;
    const NetworkFile file = read_network_file(e->text, "guide.net", findings);
    EXPECT_EQ(describe(findings), "") << "network at line " << e->line;
    // Guards against an example that raises no findings merely because nothing in it was read as a
    // reach.
    EXPECT_FALSE(file.reaches.empty());
  }
  // The worked example is the example network.
  std::ifstream in(HALVERON_SOURCE_DIR "/examples/cobb_network/cobb_river.net");
  std::ostringstream example;
  example << in.rdbuf();
  // Compared character for character, so an edit to the guide's first network example or to the
  // file has to be made in both.
  EXPECT_EQ(of("network").front()->text, example.str());
}

// A tag the guide must hold for every name the program knows: `NAME` in a table cell.
TEST_F(UserGuide, TablesNameEveryCodeKeyAndRecord) {
  std::vector<std::string> names;
  for (std::string_view code : model::data_code_names()) names.push_back(std::string(code));
  for (std::string_view code : model::group_code_names()) names.push_back(std::string(code));
  for (const model::SensitivityCode& c : model::kSensitivityCodes) names.push_back(std::string(c.code));
  // These keys are listed by hand, while the codes above come from the program's own tables: a new
  // key is checked only once it is added here.
  for (const char* key : {"lastfile", "warnflag", "lablflag", "plotflag", "viewflag", "overflag", "titlflag",
                          "markflag", "wsldflag", "stndflag", "dsatflag", "sgmtflag", "dateflag", "cbarflag",
                          "listflag", "rptiflag", "rptfflag", "rptlflag", "rptcflag", "sensflag", "deciflag",
                          "grafflag", "voutflag", "vsenflag", "fileflag", "predcolr", "markcolr", "meascolr",
                          "stndcolr", "dsatcolr", "sgmtcolr", "rptiflg1", "rptfflg2", "editor", "extnflag"})
    names.push_back(key);
  for (const std::string& name : names) {
    // The backticks on both sides keep a name from being found inside a longer one or in plain
    // prose.
    EXPECT_NE(guide.find("`" + name + "`"), std::string::npos) << name << " is not in docs/decks.md";
  }
  for (int r = 1; r <= graphics::kPlotRecords; ++r) {
    const graphics::PlotRecordRow& row = graphics::plot_record_row(r);
    if (graphics::is_reserved(row)) continue;
    // The start of a table row with single spaces, so padding the guide's columns would break the
    // match. The leading bar keeps record 5 from matching the row of record 15.
    const std::string cell = "| " + std::to_string(r) + " | " + std::string(row.quantity) + " | " +
                             std::string(graphics::unit_names(row.unit).english) + " |";
    EXPECT_NE(guide.find(cell), std::string::npos) << "record " << r << ": " << cell;
  }
}

}  // namespace
}  // namespace halveron::engine
