#pragma once
// Small decks for the model-core tests: card builders and one run of run_steady_state over a deck
// held in memory, with a fixed clock so the report header never changes.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_state.h"
#include "model/run.h"
#include "model/run_driver.h"
#include "records/record.h"

namespace core_test {

using namespace halveron;
using model::ModelState;

inline model::LocalTime fixed_time() { return {2026, 3, 7, 9, 5}; }

// Columns 1-10, 11-20, 21-30 river miles, 31-40 the number of sections.
inline std::string network_card(float down, float up, float fall, int sections) {
  char text[64];
  std::snprintf(text, sizeof text, "%10.3f%10.3f%10.3f%10d", down, up, fall, sections);
  return text;
}

// Columns 1-8 the code, 11-20 the count or value as written.
inline std::string code_card(std::string_view code, std::string_view number) {
  char text[64];
  std::snprintf(text, sizeof text, "%-8.8s  %10.10s", std::string(code).c_str(), std::string(number).c_str());
  return text;
}

// Columns 1-5 a sequence number, 11-20 river mile, 21-30 value, 31-40 second value.
inline std::string data_line(float mile, float value, float second = 0.0f) {
  char text[64];
  std::snprintf(text, sizeof text, "%5d     %10.4f%10.4f%10.4f", 1, mile, value, second);
  return text;
}

// Every sensitivity factor at its base-run value.
inline void base_factors(ModelState& s) {
  for (int k = 1; k <= 80; ++k) s.sens_factor[k] = 1.0f;
  s.sens_factor[7] = 0.0f;
}

// The main window of a test run. For every line it notes whether the report already held
// it, which tells "report, then window" from "window, then report".
class WindowLog : public model::MessageSink {
 public:
  explicit WindowLog(const model::Report& report) : report_(report) {}
  void line(std::string_view text) override {
    text_.append(text).push_back('\n');
    lines_.emplace_back(text);
    in_report_before_.push_back(report_.text().find(text) != std::string::npos);
  }
  const std::string& text() const { return text_; }
  // True when `text` reached the window after the report; false when before or never.
  bool came_after_report(std::string_view text) const {
    for (std::size_t k = 0; k < lines_.size(); ++k) {
      if (lines_[k] == text) return in_report_before_[k];
    }
    return false;
  }

 private:
  const model::Report& report_;
  std::string text_;
  std::vector<std::string> lines_;
  std::vector<bool> in_report_before_;
};

struct DeckRun {
  std::unique_ptr<ModelState> state = std::make_unique<ModelState>();
  ModelState& s = *state;
  model::Report report;
  WindowLog window{report};
  model::Run run;
  std::unique_ptr<records::StringLines> lines;
  int nerror = -1;

  DeckRun() {
    base_factors(s);
    report.open_in_memory();
    run.report = &report;
    run.window = &window;
    run.datafile = "deck.dat";
    run.clock = fixed_time;
    run.switches.listflag = false;
  }

  // Runs the model once over `deck` (lines ended by '\n'); returns the report text.
  const std::string& execute(const std::string& deck) {
    lines = std::make_unique<records::StringLines>(deck);
    run.deck = lines.get();
    model::run_steady_state(s, run, nerror);
    return report.text();
  }
};

// Title, network card, the given lines and HALT, each ended by '\n'.
inline std::string deck(const std::string& network, std::initializer_list<std::string> lines) {
  std::string text = "TEST DECK\n" + network + "\n";
  for (const std::string& l : lines) text += l + "\n";
  return text + "HALT\n";
}

// The report after the header, title and network echo.
inline std::string after_echo(const std::string& report) {
  const std::string marker = "NUMBER OF SECTIONS =";
  std::size_t at = report.find(marker);
  if (at == std::string::npos) return report;
  at = report.find('\n', at);  // end of the sections line
  at = report.find('\n', at + 1);  // the blank line behind it
  return at == std::string::npos ? std::string() : report.substr(at + 1);
}

}  // namespace core_test
