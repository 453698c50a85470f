#pragma once
// A deck of the full 999 sections with every card kind of the DATA group, a FLOW group of
// point inflows and diversions, and every constituent group, so that a run exercises
// every reader, solver and report section. Shared by the benchmarks and the tests.

#include <cstdio>
#include <string>

namespace halveron::bench {

struct GeneratedDeck {
  std::string deck;         // the input deck
  std::string sensitivity;  // a parameter file of 21 sets of 8 values: 168 runs
};

inline GeneratedDeck generate_deck(int sections = 999) {
  const double upstream = 0.1 * sections;  // 0.1-mile sections from the mouth at mile 0
  const double fall_line = 0.4 * upstream;
  std::string d;
  char line[128];
  auto put = [&](const char* text) {
    d += text;
    d += '\n';
  };
  auto card = [&](const char* code, int count) {
    std::snprintf(line, sizeof line, "%-8s  %10d", code, count);
    put(line);
  };
  // A table of `points` data lines from mile 0 to the upstream end, values from `low` to `high`.
  auto table = [&](const char* code, int points, double low, double high, double second = -1.0) {
    card(code, points);
    for (int k = 0; k < points; ++k) {
      const double f = points > 1 ? static_cast<double>(k) / (points - 1) : 0.0;
      if (second >= 0.0) {
        std::snprintf(line, sizeof line, "%5d     %10.3f%10.4f%10.4f", k + 1, f * upstream, low + f * (high - low), second);
      } else {
        std::snprintf(line, sizeof line, "%5d     %10.3f%10.4f", k + 1, f * upstream, low + f * (high - low));
      }
      put(line);
    }
  };

  put("GENERATED RIVER OF 999 SECTIONS: EVERY CARD, EVERY GROUP, EVERY REPORT SECTION");
  std::snprintf(line, sizeof line, "%10.1f%10.1f%10.1f%10d", 0.0, upstream, fall_line, sections);
  put(line);
  put("DATA");
  table("DEPTH D", 25, 0.30, 0.40);
  table("DEPTH E", 25, 0.40, 0.45);
  table("DEPTH F", 25, 6.0, 0.5);
  table("WIDTH A", 25, 14.0, 10.0);
  table("WIDTH B", 25, 0.40, 0.40);
  table("WIDTH C", 25, 300.0, 10.0);
  table("VELO", 25, 1.2, 0.6);
  table("DISP", 25, 400.0, 5.0);
  table("TEMP", 25, 27.0, 24.0);
  table("EVAP", 25, 3.0, 4.0);
  table("PHOTO", 25, 1.0, 2.0);
  table("RESP", 25, 0.8, 1.5);
  table("SEDI", 25, 1.5, 0.5);
  table("CDECAY", 25, 0.20, 0.30);
  table("CSED", 25, 0.0, 0.1);
  table("NDECAY", 25, 0.15, 0.25);
  table("NSED", 25, 0.0, 0.0);
  table("CESC", 25, 0.05, 0.05);
  table("SLOPE", 25, 0.0001, 0.0005);
  card("C-REAER", 3);
  std::snprintf(line, sizeof line, "%-8s  %10.1f", "MINI-KL", 2.3);
  put(line);
  table("INITCBOD", 25, 2.0, 2.0);
  table("INITNBOD", 25, 1.0, 1.0);
  table("INITNO3", 25, 0.5, 0.5);
  table("INITDO", 25, 7.0, 7.5);
  table("INITSAL", 25, 5.0, 0.0);
  table("INITTDS", 25, 300.0, 300.0);
  table("INITCHL", 25, 20.0, 20.0);
  table("INITSO4", 25, 30.0, 30.0);
  table("INITCONS", 25, 0.0, 0.0);
  table("NONPFLOW", 25, 0.2, 0.5, 0.1);
  table("NONPCBOD", 25, 20.0, 10.0);
  table("NONPNBOD", 25, 5.0, 3.0);
  table("NONPNO3", 25, 2.0, 4.0);
  table("NONPOXY", 25, 0.0, 0.0);
  table("NONPSAL", 25, 0.0, 0.0);
  table("NONPTDS", 25, 300.0, 300.0);
  table("NONPCHL", 25, 10.0, 10.0);
  table("NONPSO4", 25, 10.0, 10.0);
  table("NONPCONS", 25, 0.0, 0.0);
  put("STOP");

  // A headwater and 30 outfalls, every fifth one followed by a diversion.
  struct Inflow {
    double mile, flow;
  };
  Inflow inflows[31];
  inflows[0] = {upstream, 300.0};
  for (int k = 1; k <= 30; ++k) inflows[k] = {upstream * (1.0 - k / 31.0), 2.0 + (k % 7)};
  put("FLOW");
  for (const Inflow& in : inflows) {
    std::snprintf(line, sizeof line, "%-4s      %10.3f%10.2f", "LOAD", in.mile, in.flow);
    put(line);
  }
  for (int k = 5; k <= 30; k += 5) {
    std::snprintf(line, sizeof line, "%-4s      %10.3f%10.2f%10.2f", "DIVR", inflows[k].mile - 0.55, 0.0, 4.0);
    put(line);
  }
  put("STOP");

  // Every group: the headwater concentration, then the outfalls' concentrations.
  auto group = [&](const char* code, double headwater, double outfall, double fixed_at_mouth) {
    put(code);
    for (int k = 0; k <= 30; ++k) {
      std::snprintf(line, sizeof line, "%-4s      %10.3f%10.2f%10.3f", "LOAD", inflows[k].mile, inflows[k].flow,
                    k == 0 ? headwater : outfall * (1.0 + (k % 3)));
      put(line);
    }
    if (fixed_at_mouth >= 0.0) {
      std::snprintf(line, sizeof line, "%-4s      %10.3f%10.2f%10.3f%10.3f", "FIXE", 0.0, 0.0, 0.0, fixed_at_mouth);
      put(line);
    }
    put("STOP");
  };
  group("SALI", 0.0, 0.2, 12.0);
  group("TDS", 180.0, 600.0, 8500.0);
  group("CHL", 15.0, 100.0, 4700.0);
  group("SO4", 25.0, 60.0, 650.0);
  group("CONS", 0.0, 50.0, -1.0);
  group("CBOD", 2.0, 40.0, -1.0);
  group("NBOD", 1.0, 20.0, -1.0);
  group("NH3", 0.1, 8.0, -1.0);
  group("NO3", 0.4, 6.0, -1.0);
  group("DO", 7.6, 5.0, 6.8);
  put("HALT");

  // 21 sets of 8 perturbations each over the parameters that act on the model.
  static const char* const codes[] = {"WIDTH", "DEPTH", "COXY", "CSET", "NOXY", "SEDI", "TEMP",
                                      "NONPFLOW", "NONPOXY", "NONPCBOD", "NONPNBOD", "NONPNO3", "DISP", "NSET",
                                      "REAER", "PHOTO", "RESP", "EVAP", "CESC", "SLOPE", "COXY"};
  std::string sen;
  for (const char* code : codes) {
    std::snprintf(line, sizeof line, "%-8s %8.1f%8.1f%8.1f%8.1f%8.1f%8.1f%8.1f%8.1f", code, -20.0, -15.0, -10.0, -5.0,
                  5.0, 10.0, 15.0, 20.0);
    sen += line;
    sen += '\n';
  }
  return {d, sen};
}

}  // namespace halveron::bench
