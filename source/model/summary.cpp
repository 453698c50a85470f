/*
 * Prints the end-of-run table to the report, one row per junction from the highest number down to
 * 1. Heading and row layouts are assembled as format strings from the constituents' column data,
 * once for each nitrogen variant, then reused by later calls. One filter picks the constituents
 * for both the layouts and the row values, so the two must keep the same order and selection.
 */
#include "model/summary.h"

#include <array>
#include <string>

#include "model/constituents.h"
#include "model/messages.h"

namespace halveron::model {

using records::layout;

namespace {

bool shown(const Constituent& c, bool nbod_variant) {
  switch (c.summary.shown) {
    case SummaryVariant::both: return true;
    case SummaryVariant::nbod: return nbod_variant;
    case SummaryVariant::ammonia: return !nbod_variant;
  }
  return false;
}

// The heading and row layouts of one variant, built from the constituents' columns.
struct SummaryLayouts {
  const records::Layout* heading;
  const records::Layout* row;
};

// Leading blanks right-align each heading over its field: 7X and the four letters of FLOW fill the
// 11 places of F11.4.
SummaryLayouts layouts_of(bool nbod_variant) {
  std::string heading = "(/,1X,'JUNC',2X,'RKILO',2X,'RMILE',7X,'FLOW',3X,'TEMP'";
  std::string row = "(1X,I4,F7.2,F7.2,F11.4,F7.2";
  for (const Constituent& c : kConstituents) {
    if (!shown(c, nbod_variant)) continue;
    const SummaryColumn& col = c.summary;
    heading.append(",").append(std::to_string(col.width - static_cast<int>(col.heading.size())));
    heading.append("X,'").append(col.heading).append("'");
    row.append(",F").append(std::to_string(col.width)).append(".").append(std::to_string(col.decimals));
  }
  heading.append(",/)");
  row.append(")");
  return {&layout(heading), &layout(row)};
}

const SummaryLayouts& summary_layouts(bool nbod_variant) {
  // Both variants are built on the first call and their pointers kept, so the layouts must outlive
  // every later call.
  static const SummaryLayouts nbod = layouts_of(true);
  static const SummaryLayouts ammonia = layouts_of(false);
  return nbod_variant ? nbod : ammonia;
}

}  // namespace

void write_summary(const ModelState& s, Run& run) {
  Report& report = *run.report;
  report.write(layout("(/,/,124('*'),/,A80,/,'SUMMARY OF PREDICTED CONCENTRATIONS',/,124('*'))"),
               {records::fixed(s.title, 80)});
  const bool nbod_variant = s.modelled[8];
  const SummaryLayouts& l = summary_layouts(nbod_variant);
  report.write(*l.heading);
  // Room for the five fixed columns and every constituent; a row passes on only the first n.
  std::array<records::Value, 5 + kConstituents.size()> values;
  for (int j = s.n_junctions; j >= 1; --j) {
    std::size_t n = 0;
    values[n++] = j;
    // Miles to kilometres: mile 10 prints as 16.09.
    values[n++] = s.junction_mile[j] * 1.609f;
    values[n++] = s.junction_mile[j];
    values[n++] = -s.channel_flow[j];  // positive downstream
    values[n++] = s.water_temp[j];
    for (const Constituent& c : kConstituents) {
      if (shown(c, nbod_variant)) values[n++] = (s.*c.prediction)[j];
    }
    report.write(*l.row, std::span<const records::Value>(values.data(), n));
  }
  messages::progress(run, "..... SUMMARY PRINTOUT COMPLETED");
}

}  // namespace halveron::model
