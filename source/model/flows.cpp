#include "model/flows.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "model/deck.h"
#include "model/messages.h"
#include "model/report_tables.h"
#include "model/sensitivity_codes.h"

namespace halveron::model {

using records::layout;

namespace {

constexpr float kSecondsPerDay = 86400.0f;
constexpr int kWidthSlot = sensitivity_slot("WIDTH");
constexpr int kDepthSlot = sensitivity_slot("DEPTH");

// The diagnostic trace "temp.txt": collected while the flows are computed, written as a whole.
struct Trace {
  std::string text;
  bool wanted = true;  // a run that keeps no trace formats none
  void line(std::initializer_list<records::Value> values) {
    if (wanted) records::write_free(values, text);
  }
  void save(const std::string& path) const {
    if (path.empty()) return;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;  // a diagnostic only: the run does not depend on it
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
};

struct Budget {
  float inflow = 0;
  float outflow = 0;
};

// The point flows of the cards; false when reading them ended at a deck error (reported and
// counted).
void add_point_flow(ModelState& s, const FlowCard& c) {
  const int nj = s.n_junctions;
  // Only a card exactly at the upstream end feeds the headwater; its outflow does not.
  if (c.headwater) s.channel_flow[nj] = s.channel_flow[nj] - c.inflow;
  s.point_inflow[c.junction] = s.point_inflow[c.junction] + c.inflow;
  s.point_outflow[c.junction] = s.point_outflow[c.junction] + c.outflow;
}

// The point flows of the cards, then the caller's inflows as cards typed before STOP; false
// when reading the cards ended at a deck error (reported and counted).
bool add_point_flows(ModelState& s, Run& run, int& nerror, const FlowCards& flows) {
  for (const FlowCard& c : flows.cards) add_point_flow(s, c);
  if (!reach_end(flows.end, s, run, nerror)) return false;
  for (const AddedInflow& a : run.added_inflows) {
    const int j = junction_at_mile(s.n_junctions, s.section_length, a.mile, s.rm_upstream, s.rm_downstream);
    add_point_flow(s, {j, a.mile == s.rm_upstream, a.flow, 0.0f});
  }
  return true;
}

// Channel flows from the upstream end down, each the one above plus the net loss of the
// junction between them. The surface areas are still zero here (the geometry comes from
// these flows), so evaporation and rain do not change channel flows; they enter the
// water budget and the oxygen balance instead.
void accumulate_channel_flows(ModelState& s, Trace& trace) {
  const int nc = s.n_channels;
  const int top = s.n_junctions;
  s.channel_flow[nc] = ((s.point_outflow[top] - s.point_inflow[top]) + s.net_evaporation[top] * s.surface_area[top]) -
                       s.nonpoint_inflow[top] + s.nonpoint_outflow[top];
  trace.line({nc, s.channel_flow[nc]});
  for (int i = nc - 1; i >= 1; --i) {
    const int m = i + 1;
    s.channel_flow[i] = s.channel_flow[i + 1] - s.point_inflow[m] + s.point_outflow[m] +
                        s.net_evaporation[m] * s.surface_area[m] - s.nonpoint_inflow[m] + s.nonpoint_outflow[m];
    trace.line({i, s.channel_flow[i]});
  }
}

Budget water_budget(const ModelState& s) {
  Budget b;
  for (int j = 1; j <= s.n_junctions; ++j) {
    b.inflow += s.point_inflow[j] + s.nonpoint_inflow[j];
    b.outflow += s.point_outflow[j] + s.nonpoint_outflow[j];
    const float evaporation = s.net_evaporation[j] * s.surface_area[j];
    if (s.net_evaporation[j] < 0) {
      b.inflow -= evaporation;  // rain adds water
    } else {
      b.outflow += evaporation;
    }
  }
  return b;
}

// The surplus leaves the river at its mouth, a deficit enters there.
void close_balance(ModelState& s, const Budget& b) {
  if (!(b.outflow > b.inflow)) {
    s.point_outflow[1] = b.inflow + s.point_outflow[1] - b.outflow;
  } else {
    s.point_inflow[1] = b.outflow + s.point_inflow[1] - b.inflow;
  }
}

void report_flows(const ModelState& s, Run& run, const Budget& b) {
  if (s.print_load_inputs) {
    to_report(run,
              layout("(/,/,124('*'),/,'FLOW INPUT VALUES',/,/,'TOTAL INFLOWS =',F10.1,' CFS',/,'TOTAL DIVERSIONS =',F10.1,' CFS',/,'OUTFLOW AT DOWNSTREAM JUNCTION =',F10.1,' CFS',/,124('*'))"),
              {b.inflow, b.outflow, s.point_outflow[1]});
    const int nj = s.n_junctions;
    to_report(run, layout("(/,20('*'),5X,'POINT SOURCE INFLOWS (CFS)',5X,20('*'))"));
    write_report_table(s, run, "JUNC", nj, s.junction_mile, s.point_inflow);
    to_report(run, layout("(/,1X,20('*'),5X,'NONPOINT INFLOWS (CFS) (EXCLUDING RAINFALL)',5X,20('*'))"));
    write_report_table(s, run, "JUNC", nj, s.junction_mile, s.nonpoint_inflow);
    to_report(run, layout("(/,1X,20('*'),5X,'POINT SOURCE OUTFLOWS/DIVERSIONS (CFS)',5X,20('*'))"));
    write_report_table(s, run, "JUNC", nj, s.junction_mile, s.point_outflow);
    to_report(run, layout("(/,1X,20('*'),5X,'NONPOINT OUTFLOWS/LOSSES (CFS) (EXCLUDING EVAPORATION)',5X,20('*'))"));
    write_report_table(s, run, "JUNC", nj, s.junction_mile, s.nonpoint_outflow);
  }
  if (s.print_predictions) {
    to_report(run, layout("(/,/,124('*'),/,'PREDICTED FLOWS (CFS)',/,124('*'))"));
    write_report_table(s, run, "CHAN", s.n_channels, s.channel_mile, s.channel_flow);
  }
}

// Depth and width power laws of element e with the coefficients of channel c. A zero flow
// raised to a negative exponent has no value: reported and counted, the element is left alone.
bool geometry(ModelState& s, Run& run, int& nerror, int e, int c) {
  const float q = std::fabs(s.channel_flow[e]);
  if (q == 0.0f && (s.width_exp_b[c] < 0.0f || s.depth_exp_e[c] < 0.0f)) {
    ++nerror;
    messages::zero_flow_with_negative_exponent(run, e);
    return false;
  }
  s.channel_width[e] = (s.width_coef_a[c] * std::pow(q, s.width_exp_b[c]) + s.width_const_c[c]) * s.sens_factor[kWidthSlot];
  s.channel_depth[e] = (s.depth_coef_d[c] * std::pow(q, s.depth_exp_e[c]) + s.depth_const_f[c]) * s.sens_factor[kDepthSlot];
  s.channel_area[e] = s.channel_depth[e] * s.channel_width[e];
  return true;
}

void velocities(ModelState& s, int e, int c) {
  s.advective_velocity[e] = std::fabs(s.channel_flow[e]) / s.channel_area[e];
  s.mean_velocity[e] = s.advective_velocity[e] > s.tidal_velocity[c] ? s.advective_velocity[e] : s.tidal_velocity[c];
}

void channel_geometry(ModelState& s, Run& run, int& nerror) {
  for (int i = 1; i <= s.n_channels; ++i) {
    if (!geometry(s, run, nerror, i, i)) continue;
    if (s.channel_depth[i] <= 0.0f) {
      ++nerror;
      messages::zero_geometry(run, "DEPTH", i);
    } else if (s.channel_width[i] <= 0.0f) {
      messages::zero_geometry(run, "WIDTH", i);  // reported, not an error
    } else {
      velocities(s, i, i);
    }
  }
  // The headwater element, with the coefficients of the last channel.
  const int top = s.n_junctions;
  if (geometry(s, run, nerror, top, s.n_channels) && s.channel_area[top] != 0.0f) velocities(s, top, s.n_channels);
}

void volumes_and_surfaces(ModelState& s) {
  const float length = s.section_length_ft;
  for (int j = 2; j <= s.n_channels; ++j) {
    s.junction_volume[j] = ((s.channel_area[j - 1] + s.channel_area[j]) * 0.5f) * length;
    s.surface_area[j] = ((s.channel_width[j - 1] + s.channel_width[j]) * 0.5f) * length;
  }
  const int nc = s.n_channels;
  const int top = s.n_junctions;
  s.surface_area[1] = length * s.channel_width[1];
  s.junction_volume[1] = length * s.channel_area[1];
  s.surface_area[top] = length * s.channel_width[nc];
  s.junction_volume[top] = length * s.channel_area[nc];
}

// Cumulative residence time from the upstream end; the flow out of junction j is the channel
// below it (the headwater flow for the upstream junction).
void travel_times(ModelState& s, Run& run, Trace& trace) {
  for (int j = s.n_junctions; j >= 1; --j) {
    float t = 0.0f;
    if (s.channel_flow[j] == 0.0f) {
      messages::zero_flow_no_travel_time(run, j);
    } else {
      t = -(s.junction_volume[j] / (s.channel_flow[j] * kSecondsPerDay));
    }
    trace.line({j, s.junction_volume[j], s.channel_flow[j], t});
    const float above = j == s.n_junctions ? 0.0f : s.travel_time[j + 1];
    s.travel_time[j] = t + above;
  }
}

void report_hydraulics(const ModelState& s, Run& run) {
  if (!s.print_hydraulics) return;
  to_report(run, layout("(/,124('*'),/,'DEPTH, WIDTH, AND VELOCITY DEPENDENT CALCULATIONS',/,124('*'))"));
  struct Table {
    std::string_view title;
    bool per_channel;
    const RealArray& values;
  };
  const Table tables[] = {
      {"CHANNEL DEPTHS (FT)", true, s.channel_depth},
      {"CHANNEL WIDTHS (FT)", true, s.channel_width},
      {"CHANNEL CROSSECTIONAL AREAS (SQ FT)", true, s.channel_area},
      {"CHANNEL MEAN VELOCITIES (FT/SEC)", true, s.mean_velocity},
      {"JUNCTION SURFACE AREAS (SQ FT)", false, s.surface_area},
      {"JUNCTION VOLUMES (CU FT)", false, s.junction_volume},
      {"CUMULATIVE RESIDENCE TIME (DAYS)", false, s.travel_time},
  };
  for (const Table& t : tables) {
    to_report(run, layout("(/,20('*'),5X,A,5X,20('*'))"), {t.title});
    if (t.per_channel) {
      write_report_table(s, run, "CHAN", s.n_channels, s.channel_mile, t.values);
    } else {
      write_report_table(s, run, "JUNC", s.n_junctions, s.junction_mile, t.values);
    }
  }
}

}  // namespace

FlowCards read_flow_cards(CardReader& reader, const ModelState& network) {
  static const auto& L = layout(kFlowCardLayout);
  const ModelState& n = network;
  FlowCards flows;
  for (;;) {
    if (!reader.next()) {
      flows.end = reader.end(ReadStop::unexpected_end);
      return flows;
    }
    std::string code;
    float mile = 0;
    FlowCard c;
    if (records::read_internal(L, reader.card, {records::Text{&code, 8}, &mile, &c.inflow, &c.outflow}) !=
        records::ReadStatus::ok) {
      flows.end = reader.end(ReadStop::format_error);
      return flows;
    }
    if (code == "STOP    ") {
      flows.end = reader.end(ReadStop::closed);
      return flows;
    }
    c.junction = junction_at_mile(n.n_junctions, n.section_length, mile, n.rm_upstream, n.rm_downstream);
    c.headwater = mile == n.rm_upstream;
    flows.cards.push_back(c);
  }
}

void read_flow_group(ModelState& s, Run& run, int& nerror) {
  CardReader reader{run.deck, s.line_no, s.card};
  read_flow_group(s, run, nerror, read_flow_cards(reader, s));
}

void read_flow_group(ModelState& s, Run& run, int& nerror, const FlowCards& cards) {
  for (int j = 1; j <= s.n_junctions; ++j) {
    s.channel_flow[j] = 0.0f;
    s.point_inflow[j] = 0.0f;
    s.point_outflow[j] = 0.0f;
    s.nonpoint_outflow[j] = s.nonpoint_outflow[j] * s.section_length;  // cfs per mile to cfs
    s.nonpoint_inflow[j] = s.nonpoint_inflow[j] * s.section_length;
  }
  if (!add_point_flows(s, run, nerror, cards)) return;

  Trace trace;
  trace.wanted = run.trace_text != nullptr || !run.trace_path.empty();
  trace.line({s.n_channels + 1, s.channel_flow[s.n_channels + 1]});
  accumulate_channel_flows(s, trace);
  compute_hydraulics(s, run, nerror, trace.text);
  if (run.trace_text != nullptr) {
    run.trace_text->swap(trace.text);
  } else {
    trace.save(run.trace_path);
  }

  const Budget budget = water_budget(s);
  close_balance(s, budget);
  report_flows(s, run, budget);
  for (int j = 1; j <= s.n_junctions; ++j) {
    s.junction_inflow[j] = s.point_inflow[j] + s.nonpoint_inflow[j];
    s.junction_outflow[j] = s.point_outflow[j] + s.nonpoint_outflow[j];
  }
}

void compute_hydraulics(ModelState& s, Run& run, int& nerror) {
  std::string unused;
  compute_hydraulics(s, run, nerror, unused);
}

void compute_hydraulics(ModelState& s, Run& run, int& nerror, std::string& trace_text) {
  Trace trace;
  trace.wanted = run.trace_text != nullptr || !run.trace_path.empty();
  trace.text.swap(trace_text);
  channel_geometry(s, run, nerror);
  volumes_and_surfaces(s);
  travel_times(s, run, trace);
  trace.text.swap(trace_text);
  report_hydraulics(s, run);
}

}  // namespace halveron::model
