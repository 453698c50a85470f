// A run from the deck as read once (engine::Deck, reused run after run by one Runner) gives what
// a run of the model on the deck's text gives: every report byte, window line, message with its
// deck line, state value and the flow trace, for several parameter sets, and for decks that end
// at a deck error anywhere.

#include "engine/run/model_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../bench/deck_generator.h"
#include "model/model_state.h"
#include "model/run_driver.h"
#include "model/sensitivity_codes.h"
#include "model/summary.h"
#include "records/record.h"

namespace halveron::engine {
namespace {

model::LocalTime fixed_clock() { return {2026, 12, 24, 9, 30}; }

// The window lines of a run reading the text, and its messages with the line being read.
class TextSink : public model::MessageSink {
 public:
  explicit TextSink(const model::ModelState& s) : s_(s) {}
  void line(std::string_view text) override {
    lines.emplace_back(text);
    if (text.starts_with(" *****")) messages.push_back({std::string(text), s_.line_no});
  }
  std::vector<std::string> lines;
  std::vector<Message> messages;

 private:
  const model::ModelState& s_;
};

struct TextRun {
  std::unique_ptr<model::ModelState> state = std::make_unique<model::ModelState>();
  std::string report, trace;
  std::vector<std::string> window;
  std::vector<Message> messages;
  int nerror = 0;
};

// The run the way the model reads a deck from its text, card by card.
TextRun run_from_text(const std::string& text, const RunOptions& o) {
  TextRun r;
  model::ModelState& s = *r.state;
  model::set_neutral_factors(s.sens_factor);
  for (const ParameterChange& c : o.changes) {
    const model::SensitivityCode* code = model::find_sensitivity_code(c.code);
    s.sens_factor[code->slot] = model::sensitivity_factor(*code, c.value);
  }
  for (const SlotValue& v : o.slot_values) s.sens_factor[v.slot] = v.value;
  s.sens_run = o.sens_run;
  records::StringLines lines(text);
  TextSink sink(s);
  model::Report report;
  report.open_in_memory();
  model::Run run;
  run.deck = &lines;
  run.window = &sink;
  run.report = &report;
  run.datafile = "river.dat";
  run.trace_text = &r.trace;
  run.version = records::fixed(o.version, 80);
  run.orgname = records::fixed(o.orgname, 80);
  run.switches = o.switches;
  run.clock = fixed_clock;
  model::run_steady_state(s, run, r.nerror);
  if (r.nerror == 0) model::write_summary(s, run);
  r.report = report.text();
  r.window = sink.lines;
  r.messages = sink.messages;
  return r;
}

void expect_same_state(const model::ModelState& a, const model::ModelState& b, const std::string& what) {
  const auto& arrays_a = static_cast<const model::StateArrays&>(a);
  const auto& arrays_b = static_cast<const model::StateArrays&>(b);
  EXPECT_EQ(std::memcmp(&arrays_a, &arrays_b, sizeof(model::StateArrays)), 0) << what;
  EXPECT_EQ(a.line_no, b.line_no) << what;
  EXPECT_EQ(a.card, b.card) << what;
  EXPECT_EQ(a.title, b.title) << what;
  EXPECT_EQ(a.n_junctions, b.n_junctions) << what;
  EXPECT_EQ(a.group_code, b.group_code) << what;
  EXPECT_EQ(a.cons_code, b.cons_code) << what;
  EXPECT_EQ(a.reaeration_option, b.reaeration_option) << what;
  EXPECT_EQ(a.reaeration_name, b.reaeration_name) << what;
  EXPECT_EQ(a.minimum_kl, b.minimum_kl) << what;
  EXPECT_EQ(a.compute_dosat, b.compute_dosat) << what;
  EXPECT_EQ(a.n_fixed, b.n_fixed) << what;
  for (int k = 1; k <= 13; ++k) EXPECT_EQ(a.modelled[k], b.modelled[k]) << what << " group " << k;
}

// The text with the first `from` replaced by `to`.
std::string with(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string card(const char* format, const char* code, double a, double b, double c, double d) {
  char line[96];
  std::snprintf(line, sizeof line, format, code, a, b, c, d);
  return line;
}

// A DATA code card: the code, then the count of data lines or the number.
std::string code_card(const char* code, double number) {
  char line[96];
  std::snprintf(line, sizeof line, "%-8s  %10.1f\n", code, number);
  return line;
}

struct DeckCase {
  std::string name;
  std::string text;
};

std::vector<DeckCase> decks() {
  const std::string d = bench::generate_deck(120).deck;  // river miles 0 to 12
  const std::string fixed_salinity = card("%-4s      %10.3f%10.2f%10.3f%10.3f\n", "FIXE", 5.0, 0.0, 0.0, 9000.0);
  const std::string network = "       0.0      12.0       4.8       120\n";
  return {
      {"the whole deck, a line after HALT", d + "river.obs\n"},
      {"comments and a byte-order mark", "\xEF\xBB\xBF" + with(with(d, "FLOW\n", "! flows\nFLOW\n! first\n"), "DO\n", "DO\n!\n")},
      {"format error in a data line", with(d, "    2     ", "    2     XX")},
      {"format error in a flow card", with(d, "FLOW\n", "! flows\nFLOW\nLOAD      NOT A MILE\n")},
      {"format error in a quality card", with(d, "DO\n", "DO\nLOAD      NOT A MILE\n")},
      {"format error in the network card", with(d, network, "       0.0      12.0       4.8       ABC\n")},
      {"no sections", with(d, network, "       0.0      12.0       4.8         0\n")},
      {"too many sections", with(d, network, "       0.0      12.0       4.8      1000\n")},
      {"the deck ends in a table", d.substr(0, d.find("DEPTH E") + 40)},
      {"the deck ends in a quality group", d.substr(0, d.find("NBOD\n") + 60)},
      {"the deck ends before HALT", d.substr(0, d.find("HALT"))},
      {"the title alone", d.substr(0, d.find('\n') + 1)},
      {"an empty deck", ""},
      {"an unknown group", with(d, "CONS\n", "COND\n")},
      {"an unknown data code", with(d, "STOP\nFLOW", code_card("BOGUS", 1) + "    1            0.0       1.0\nSTOP\nFLOW")},
      {"a table without lines", with(d, "STOP\nFLOW", code_card("DISP", 0) + "STOP\nFLOW")},
      {"a table of too many lines", with(d, "STOP\nFLOW", code_card("DISP", 2000) + "STOP\nFLOW")},
      {"an invalid reaeration equation", with(d, "C-REAER            3\n", code_card("C-REAER", 99))},
      {"salinity beyond the saturation formula", with(d, "SALI\n", "SALI\n" + fixed_salinity)},
      {"a DATA group after the solves", with(d, "HALT", "DATA\n" + code_card("MINI-KL", 4) + "STOP\nDO\nSTOP\nHALT")},
  };
}

std::vector<RunOptions> option_sets() {
  std::vector<RunOptions> sets(5);
  for (RunOptions& o : sets) {
    o.report = true;
    o.keep_trace = true;
    o.clock = fixed_clock;
    o.version = "VERSION LINE";
    o.orgname = "ORGANISATION LINE";
  }
  sets[1].changes = {{"TEMP", 3.0f}, {"COXY", 20.0f}, {"NONPFLOW", 50.0f}, {"WIDTH", -10.0f}};
  sets[1].sens_run = 3;
  // A change of -100 % is refused before any card, so the slots are set to 0 directly.
  sets[2].slot_values = {{2, 0.0f}};  // no depth: the flow group fails
  sets[3].slot_values = {{22, 0.5f}, {16, 2.0f}};
  sets[3].switches.deciflag = true;
  sets[3].switches.listflag = false;
  sets[4].changes = {{"SEDI", 1e30f}};  // with no reaeration: overflows in the DO group
  sets[4].slot_values = {{16, 0.0f}};
  return sets;
}

TEST(ParsedDeck, RunsFromTheDeckAsReadEqualRunsReadingItsText) {
  const std::vector<RunOptions> sets = option_sets();
  for (const DeckCase& c : decks()) {
    const Deck deck = Deck::from_text(c.text, "river.dat");
    Runner runner;  // one runner and one deck as read for every set, as an analysis uses them
    for (std::size_t k = 0; k < sets.size(); ++k) {
      const std::string what = c.name + ", set " + std::to_string(k);
      const RunResult parsed = runner.run(deck, sets[k]);
      const TextRun text = run_from_text(c.text, sets[k]);
      EXPECT_EQ(parsed.errors, text.nerror) << what;
      EXPECT_EQ(parsed.report, text.report) << what;
      EXPECT_EQ(parsed.window_lines, text.window) << what;
      ASSERT_EQ(parsed.messages.size(), text.messages.size()) << what;
      for (std::size_t m = 0; m < text.messages.size(); ++m) {
        EXPECT_EQ(parsed.messages[m].text, text.messages[m].text) << what;
        EXPECT_EQ(parsed.messages[m].line, text.messages[m].line) << what << ": " << text.messages[m].text;
      }
      EXPECT_EQ(parsed.trace, text.trace) << what;
      expect_same_state(runner.state(), *text.state, what);
    }
  }
}

// The cases above reach every way a run ends: a clean run, and errors met while reading and
// while computing.
TEST(ParsedDeck, TheCasesEndCleanAndAtReadAndComputeErrors) {
  const std::vector<DeckCase> all = decks();
  const std::vector<RunOptions> sets = option_sets();
  const RunResult clean = run(Deck::from_text(all[0].text), sets[0]);
  EXPECT_TRUE(clean.ok);
  const RunResult flow_fails = run(Deck::from_text(all[0].text), sets[2]);
  EXPECT_FALSE(flow_fails.ok);
  const RunResult bad_flow_card = run(Deck::from_text(all[3].text), sets[0]);
  ASSERT_FALSE(bad_flow_card.ok);
  EXPECT_EQ(bad_flow_card.messages.at(0).line, 997);  // the card after FLOW, a comment before it counted
  const RunResult equation = run(Deck::from_text(all[17].text), sets[0]);
  ASSERT_FALSE(equation.messages.empty());
  EXPECT_NE(equation.messages[0].text.find("REAERATION"), std::string::npos) << equation.messages[0].text;
  const RunResult salinity = run(Deck::from_text(all[18].text), sets[0]);
  ASSERT_FALSE(salinity.messages.empty());
  EXPECT_NE(salinity.messages[0].text.find("SALINITY"), std::string::npos) << salinity.messages[0].text;
}

}  // namespace
}  // namespace halveron::engine
