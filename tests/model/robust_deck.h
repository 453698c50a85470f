#pragma once
// Decks for the robustness tests: card builders, one run of the model over a deck held in
// memory or in a file, and the check that a run without errors left only finite numbers.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "model/model_state.h"
#include "model/numeric_check.h"
#include "model/run.h"
#include "model/run_driver.h"
#include "records/record.h"

namespace robust_test {

using namespace halveron;

// Fields are written as given, right-aligned in their columns, so a test can put any text there.
inline std::string columns(std::initializer_list<std::pair<std::string_view, int>> fields) {
  std::string out;
  for (const auto& [text, width] : fields) {
    std::string f(text);
    if (static_cast<int>(f.size()) < width) f.insert(0, static_cast<std::size_t>(width) - f.size(), ' ');
    out += f;
  }
  return out;
}
inline std::string network(std::string_view down, std::string_view up, std::string_view fall, std::string_view n) {
  return columns({{down, 10}, {up, 10}, {fall, 10}, {n, 10}});
}
inline std::string code_card(std::string_view code, std::string_view count) {
  std::string c(code);
  c.resize(10, ' ');
  c += columns({{count, 10}});
  return c;
}
inline std::string data_line(std::string_view mile, std::string_view value, std::string_view second = "") {
  std::string line(10, ' ');
  line[4] = '1';
  line += columns({{mile, 10}, {value, 10}, {second, 10}});
  return line;
}
// A FLOW or quality card: code in columns 1-4, then 10-column fields from column 11.
inline std::string card(std::string_view code, std::initializer_list<std::string_view> fields) {
  std::string c(code);
  c.resize(10, ' ');
  for (std::string_view f : fields) c += columns({{f, 10}});
  return c;
}
// The lines joined by line ends (none after the last).
inline std::string lines(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += '\n';
    out += p;
  }
  return out;
}
// A one-card table of the DATA group.
inline std::string table(std::string_view code, std::string_view value) {
  std::string t = code_card(code, "1");
  t += '\n';
  t += data_line("0.", value);
  return t;
}

struct Outcome {
  int nerror = -1;
  std::string report;
  std::string window;
  bool finite = true;  // every array of the state holds finite values at junctions 1..n
};

inline Outcome run_lines(records::LineSource& deck, int sens_slot = 0, float factor = 1.0f) {
  auto s = std::make_unique<model::ModelState>();
  for (int m = 1; m <= 40; ++m) s->sens_factor[m] = 1.0f;
  s->sens_factor[7] = 0.0f;
  if (sens_slot > 0) {
    s->sens_run = 1;
    s->sens_factor[sens_slot] = factor;
  }
  model::Report report;
  report.open_in_memory();
  model::CollectingSink window;
  model::Run run;
  run.deck = &deck;
  run.report = &report;
  run.window = &window;
  run.datafile = "deck.dat";
  run.clock = [] { return model::LocalTime{2026, 1, 2, 3, 4}; };
  Outcome out;
  model::run_steady_state(*s, run, out.nerror);
  out.report = report.text();
  out.window = window.text();
  const int n = s->n_junctions;
  if (n >= 1 && n <= model::kCapacity)
    for (const auto& a : model::model_arrays())
      if (model::first_non_finite((*s).*a.array, n) != 0) out.finite = false;
  return out;
}

inline Outcome run_text(const std::string& deck, int sens_slot = 0, float factor = 1.0f) {
  records::StringLines lines(deck);
  return run_lines(lines, sens_slot, factor);
}

// A small sound river: 10 sections over 10 miles, 100 cfs at the head, CBOD and DO.
struct River {
  std::string net = network("0.", "10.", "0.", "10");
  std::string data = lines({table("DEPTH D", "0.3"), table("DEPTH E", "0.4"), table("DEPTH F", "1."),
                            table("WIDTH C", "50."), table("CDECAY", "0.3"), table("TEMP", "22.")});
  std::string flow = card("HEAD", {"10.", "100."});
  std::string cbod = card("HEAD", {"10.", "100.", "5."});
  std::string dissolved = card("HEAD", {"10.", "100.", "8."});

  std::string text() const {
    return lines({"ROBUST RIVER", net, "DATA", data, "STOP", "FLOW", flow, "STOP", "CBOD", cbod, "STOP", "DO", dissolved,
                  "STOP", "HALT"}) +
           "\n";
  }
};

}  // namespace robust_test
