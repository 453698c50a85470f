#include "model/sensitivity_table.h"

#include <algorithm>
#include <array>

#include "model/messages.h"

namespace halveron::model {

using records::layout;

namespace {

constexpr float kNoMinimum = 9999.0f;
constexpr int kMaxRuns = 8;

float minimum_of(std::span<const float> values) {
  float lowest = kNoMinimum;
  for (float v : values) lowest = std::min(lowest, v);
  return lowest;
}

// Per-cent change of a run's minimum against the base minimum. Against a base of 0 the change
// is undefined: 0 when the run's minimum is 0 too, otherwise a value too wide for its field,
// which prints as asterisks.
float percent_change(float run_minimum, float base_minimum) {
  if (base_minimum != 0.0f) return (run_minimum - base_minimum) / base_minimum * 100.0f;
  if (run_minimum == 0.0f) return 0.0f;
  return run_minimum > 0.0f ? 1.0e9f : -1.0e9f;
}

const std::string& description(std::span<const std::string> sensdesc, int code_index) {
  static const std::string unknown(30, ' ');
  if (code_index < 1 || code_index > static_cast<int>(sensdesc.size())) return unknown;
  return sensdesc[static_cast<std::size_t>(code_index - 1)];
}

void incomplete(Report& table, MessageSink* window, int& nerror) {
  ++nerror;
  messages::table_incomplete(table, window);
}

// One set's line: its description and a triple per run, up to 8 runs.
void write_set_line(Report& table, const std::string& desc, std::span<const float> values,
                    std::span<const float> minima, float base_minimum) {
  static const auto& L = layout("(A30,1X,8(F5.0,1X,F5.2,1X,F6.1,5X))");
  std::array<records::Value, 1 + 3 * kMaxRuns> items;
  std::size_t k = 0;
  items[k++] = std::string_view(desc);
  for (std::size_t c = 0; c < values.size(); ++c) {
    items[k++] = values[c];
    items[k++] = minima[c];
    items[k++] = percent_change(minima[c], base_minimum);
  }
  std::string text;
  records::write(L, std::span<const records::Value>(items.data(), k), text);
  table.write_text(text);
}

}  // namespace

void cannot_write(MessageSink* window, std::string_view path, int& nerror) {
  ++nerror;
  messages::cannot_write_file(window, path);
}

void write_sensitivity_table(int n, PlotReadBack& plots, std::span<const TableSet> sets, std::span<const std::string> sensdesc,
            std::string_view title, Report& table, MessageSink* window, int& nerror) {
  std::span<const float> oxygen;
  if (!plots.read_base(n, oxygen)) return incomplete(table, window, nerror);
  const float base_minimum = minimum_of(oxygen);
  if (n != 1) table.write(layout("(/,/)"));
  static const auto& heading = layout("('SENSITIVITY ANALYSIS SUMMARY',/,/,A80,/,/,'Base Model Minimum DO = ',F5.2,/,/,'Parameter',20X,2('%Param',4X,'Min ',2X,'%D.O.',2X),/,29X,2('   Chg',4X,'D.O.',2X,' Chg ',2X),/)");
  table.write(heading, {records::fixed(title, 80), base_minimum});
  if (!plots.read_count(n)) return incomplete(table, window, nerror);
  for (const TableSet& set : sets) {
    const int runs = std::clamp(set.runs, 0, kMaxRuns);
    // A set without runs reads no header; it is described through its own code index.
    int code_index = set.code_index;
    std::array<float, kMaxRuns> values{};
    std::array<float, kMaxRuns> minima{};
    for (int c = 0; c < runs; ++c) {
      if (!plots.read_run(code_index, values[static_cast<std::size_t>(c)], oxygen)) {
        return incomplete(table, window, nerror);
      }
      minima[static_cast<std::size_t>(c)] = minimum_of(oxygen);
    }
    const auto count = static_cast<std::size_t>(runs);
    write_set_line(table, description(sensdesc, code_index), std::span<const float>(values.data(), count),
                   std::span<const float>(minima.data(), count), base_minimum);
  }
}

}  // namespace halveron::model
