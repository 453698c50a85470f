#include "model/quality_inputs.h"

#include <string>
#include <string_view>

#include "model/constituents.h"
#include "model/deck.h"
#include "model/messages.h"
#include "model/report_tables.h"

namespace halveron::model {

using records::layout;

namespace {

constexpr float kMinimumInflow = 0.000001f;      // keeps every mixing division finite

void prepare(ModelState& s) {
  s.n_fixed = 0;
  s.fixed_junction.fill(0);
  for (int j = 1; j <= s.n_junctions; ++j) {
    s.quality_flow[j] = 0.0f;
    s.inflow_conc[j] = 0.0f;
    if (!(s.junction_inflow[j] > kMinimumInflow)) s.junction_inflow[j] = kMinimumInflow;
    s.np_load[j] = s.section_length * s.np_load[j];  // lb/day per mile to lb/day
  }
}

// The load sums of the cards go into inflow_conc for now. False when reading them ended at a
// deck error (reported and counted).
void add_quality_card(ModelState& s, const QualityCard& c) {
  const int j = c.junction;
  s.quality_flow[j] = s.quality_flow[j] + c.flow;
  s.inflow_conc[j] = s.inflow_conc[j] + c.concentration * c.flow;
  if (c.fixed && s.n_fixed < kCapacity) {
    ++s.n_fixed;
    s.fixed_junction[s.n_fixed] = j;
    s.conc[j] = c.fixed_value;
  }
}

// The load sums of the cards, then of the caller's inflows as cards typed before STOP, go into
// inflow_conc for now. False when reading the cards ended at a deck error (reported and counted).
bool add_quality_cards(ModelState& s, Run& run, int& nerror, const QualityCards& quality) {
  for (const QualityCard& c : quality.cards) add_quality_card(s, c);
  if (!reach_end(quality.end, s, run, nerror)) return false;
  const Constituent* group = run.added_inflows.empty() ? nullptr : find_constituent(s.group_code);
  for (const AddedInflow& a : run.added_inflows) {
    if (group == nullptr) break;
    const int j = junction_at_mile(s.n_junctions, s.section_length, a.mile, s.rm_upstream, s.rm_downstream);
    add_quality_card(s, {j, a.flow, a.concentration[static_cast<std::size_t>(group->modelled)], 0.0f, false});
  }
  return true;
}

// Flow-weighted point-source concentration per junction. A load whose flows differ from the
// junction's point inflow, or that arrives where the flow group has no point inflow at all,
// cannot be mixed: reported and counted, the load sum is left undivided.
void point_source_concentrations(ModelState& s, Run& run, int& nerror) {
  for (int j = 1; j <= s.n_junctions; ++j) {
    const float load = s.inflow_conc[j];
    float concentration = 0.0f;
    if (load != 0.0f && (s.quality_flow[j] != s.point_inflow[j] || s.point_inflow[j] == 0.0f)) {
      ++nerror;
      messages::inflow_does_not_match(run, records::trimmed(s.group_code), s.junction_mile[j], j);
      concentration = load;
    } else if (s.point_inflow[j] != 0.0f) {
      concentration = load / s.point_inflow[j];
    }
    s.inflow_conc[j] = concentration;
    s.point_conc[j] = concentration;
  }
}

void mix_nonpoint_loads(ModelState& s) {
  for (int j = 1; j <= s.n_junctions; ++j) {
    s.inflow_conc[j] = (s.inflow_conc[j] * s.point_inflow[j]) / s.junction_inflow[j];
    if (s.np_load[j] > 0.0f) {
      s.inflow_conc[j] = s.inflow_conc[j] + s.np_load[j] / (s.junction_inflow[j] * kLbPerDayPerCfsMgL);
    }
  }
}

void report_inputs(const ModelState& s, Run& run) {
  const auto code = records::trimmed(s.group_code);
  if (s.print_load_inputs) {
    to_report(run, layout("(/,/,124('*'),/,A,' INPUT VALUES',/,124('*'),/)"), {code});
    to_report(run, layout("(/,20('*'),5X,'POINT SOURCE WASTELOAD CONCENTRATIONS (MG/L)',5X,20('*'),/)"));
    write_report_table(s, run, "JUNC", s.n_junctions, s.junction_mile, s.point_conc);
    to_report(run, layout("(/,20('*'),5X,'NONPOINT SOURCE LOADS (LBS/DAY)',5X,20('*'),/)"));
    write_report_table(s, run, "JUNC", s.n_junctions, s.junction_mile, s.np_load);
  }
  if (s.n_fixed > 0) {
    to_report(run, layout("(/,1X,25('*'),5X,'FIXED JUNCTIONS',/,/,1X)"));
    for (int k = 1; k <= s.n_fixed; ++k) {
      const int j = s.fixed_junction[k];
      to_report(run, layout("(5X,'JUNCTION ',I3,' AT RIVER MILE ',F7.2,' IS FIXED AT ',1P,E11.4,' (MG/L)')"),
                {j, s.junction_mile[j], s.conc[j]});
    }
  }
}

}  // namespace

QualityCards read_quality_cards(CardReader& reader, const ModelState& network) {
  static const auto& L = layout(kQualityCardLayout);
  static const std::string end = records::fixed(kEndLabel, 8), ignored = records::fixed(kIgnoredLabel, 8),
                           fixed = records::fixed(kFixedLabel, 8);
  const ModelState& n = network;
  QualityCards quality;
  for (;;) {
    if (!reader.next()) {
      quality.end = reader.end(ReadStop::unexpected_end);
      return quality;
    }
    std::string code;
    float mile = 0;
    QualityCard c;
    if (records::read_internal(L, reader.card, {records::Text{&code, 8}, &mile, &c.flow, &c.concentration, &c.fixed_value}) !=
        records::ReadStatus::ok) {
      quality.end = reader.end(ReadStop::format_error);
      return quality;
    }
    if (code == ignored) continue;
    if (code == end) {
      quality.end = reader.end(ReadStop::closed);
      return quality;
    }
    c.junction = junction_at_mile(n.n_junctions, n.section_length, mile, n.rm_upstream, n.rm_downstream);
    c.fixed = code == fixed;
    quality.cards.push_back(c);
  }
}

void read_quality_group(ModelState& s, Run& run, int& nerror) {
  CardReader reader{run.deck, s.line_no, s.card};
  read_quality_group(s, run, nerror, read_quality_cards(reader, s));
}

void read_quality_group(ModelState& s, Run& run, int& nerror, const QualityCards& cards) {
  prepare(s);
  if (!add_quality_cards(s, run, nerror, cards)) return;
  point_source_concentrations(s, run, nerror);
  mix_nonpoint_loads(s);
  report_inputs(s, run);
}

}  // namespace halveron::model
