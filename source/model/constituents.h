#pragma once
// The constituents a deck can solve: one row per group code, with everything the run driver,
// the DATA cards, the mass balance, the summary and the numeric check need to know about it.
// Adding a constituent is a row here, its three arrays in StateArrays (and their rows in
// kStateArrays), and its kinetics in the solver if it has any.

#include <array>
#include <span>
#include <string_view>

#include "model/model_state.h"

namespace halveron::model {

// What the mass balance adds to a constituent besides transport and mixing.
enum class Kinetics {
  conservative,  // nothing
  cbod,          // decays and settles at the CBOD rates
  nitrogenous,   // decays and settles at the NBOD rates
  nitrate,       // produced by the decay of the nitrogenous group solved before it
  oxygen,        // reaeration towards saturation, plants and sediment, the demands of the others
};

// A DATA card that fills one of the constituent's arrays; no codes: the row has no card of
// its own (NH3 shares the NBOD cards).
struct ConstituentCard {
  std::array<std::string_view, 3> codes;
  std::string_view heading;  // the report's heading of its echo
};

// The summary shows the nitrogenous columns in one of two variants, NBOD when an NBOD group ran.
enum class SummaryVariant { both, nbod, ammonia };

struct SummaryColumn {
  std::string_view heading;  // right-aligned over the column
  int width;
  int decimals;
  SummaryVariant shown;
};

struct Constituent {
  std::array<std::string_view, 2> codes;  // group codes; the first names the constituent
  std::string_view label;                 // its name in words
  int modelled;       // the flag of ModelState::modelled its group sets
  int plot_record;    // the plot record that carries its prediction
  RealArray ModelState::*initial;
  RealArray ModelState::*nonpoint_load;
  RealArray ModelState::*prediction;
  bool starts_from_prediction;  // the solve starts from its last result, not the initial values
  Kinetics kinetics;
  float oxygen_equivalent;       // nbod_o2_ratio its group sets; 0: leaves it
  bool conservative_unit;        // its group sets cons_code, which names the conservative unit
  ConstituentCard initial_card;
  ConstituentCard nonpoint_card;
  SummaryColumn summary;
};

namespace constituent_rows {
using S = ModelState;
using K = Kinetics;
using V = SummaryVariant;
}  // namespace constituent_rows

// In the order of the group lookup and of the summary's columns.
inline constexpr auto kConstituents = [] {
  using namespace constituent_rows;
  return std::to_array<Constituent>({
      {{"CBOD"}, "CARBONACEOUS BOD", 6, 6, &S::init_cbod, &S::np_load_cbod, &S::pred_cbod, false, K::cbod, 0.0f, false,
       {{"INITCBOD"}, "INITIAL CBOD CONCENTRATIONS"},
       {{"NONPCBOD"}, "NONPOINT SOURCE CBOD LOADINGS (LB/DAY/MILE)"},
       {"CBOD", 7, 2, V::both}},
      {{"NBOD"}, "NITROGENOUS BOD", 8, 8, &S::init_nbod, &S::np_load_nbod, &S::pred_nbod, true, K::nitrogenous, 1.0f, false,
       {{"INITNBOD"}, "INITIAL NBOD CONCENTRATIONS"},
       {{"NONPNBOD"}, "NONPOINT SOURCE NBOD LOADINGS (LB/DAY/MILE)"},
       {"NBOD", 7, 2, V::nbod}},
      // Ammonia nitrogen in the NBOD arrays: the later of the two groups leaves its result there.
      {{"NH3"}, "AMMONIA NITROGEN", 9, 9, &S::init_nbod, &S::np_load_nbod, &S::pred_nbod, true, K::nitrogenous, 4.33f, false,
       {}, {}, {"NH3", 7, 2, V::ammonia}},
      {{"NO3"}, "NITRATE NITROGEN", 10, 10, &S::init_no3, &S::np_load_no3, &S::pred_no3, false, K::nitrate, 0.0f, false,
       {{"INITNO3"}, "INITIAL NO3 CONCENTRATIONS"},
       {{"NONPNO3"}, "NONPOINT SOURCE NO3 LOADINGS (LB/DAY/MILE)"},
       {"NO3", 7, 2, V::ammonia}},
      {{"DO"}, "DISSOLVED OXYGEN", 5, 5, &S::init_do, &S::np_load_do, &S::pred_do, false, K::oxygen, 0.0f, false,
       {{"INITDO"}, "INITIAL DO CONCENTRATIONS"},
       {{"NONPOXY", "NONPDO"}, "NONPOINT SOURCE DO LOADINGS (LB/DAY/MILE)"},
       {"DO", 7, 2, V::both}},
      {{"SALI"}, "SALINITY", 2, 2, &S::init_salinity, &S::np_load_salinity, &S::pred_salinity, true, K::conservative,
       0.0f, false,
       {{"INITSAL", "INITSALI", "INITSALN"}, "INITIAL SALINITY CONCENTRATIONS"},
       {{"NONPSAL", "NONPSALI", "NONSALN"}, "NONPOINT SOURCE SALINITY LOADINGS (LB/DAY/MILE)"},
       {"SALIN", 7, 2, V::both}},
      {{"TDS"}, "TOTAL DISSOLVED SOLIDS", 3, 3, &S::init_tds, &S::np_load_tds, &S::pred_tds, true, K::conservative, 0.0f,
       false, {{"INITTDS"}, "INITIAL TDS CONCENTRATIONS"}, {{"NONPTDS"}, "TDS LOADINGS (LB/DAY/MILE)"},
       {"TDS", 10, 1, V::both}},
      {{"CHL", "CL"}, "CHLORIDE", 12, 12, &S::init_chloride, &S::np_load_chloride, &S::pred_chloride, true,
       K::conservative, 0.0f, false, {{"INITCHL", "INITCL"}, "INITIAL CHLORIDE CONCENTRATIONS"},
       {{"NONPCHL"}, "CHLORIDE LOADINGS (LB/DAY/MILE)"}, {"CHL", 10, 1, V::both}},
      {{"SO4"}, "SULFATE", 13, 13, &S::init_sulfate, &S::np_load_sulfate, &S::pred_sulfate, true, K::conservative, 0.0f,
       false, {{"INITSO4"}, "INITIAL SULFATE CONCENTRATIONS"}, {{"NONPSO4"}, "SULFATE LOADINGS (LB/DAY/MILE)"},
       {"SO4", 10, 1, V::both}},
      {{"CONS"}, "CONSERVATIVE MATERIAL", 4, 4, &S::init_cons, &S::np_load_cons, &S::pred_cons, false, K::conservative,
       0.0f, true, {{"INITCONS"}, "INITIAL CONSERVATIVE MATERIAL CONCENTRATIONS"},
       {{"NONPCONS"}, "NONPOINT SOURCE CONSERVATIVE MATERIAL LOADINGS (LB/DAY/MILE)"}, {"CONS", 10, 2, V::both}},
  });
}();

// Group codes name one constituent each and are no step of the deck.
static_assert([] {
  for (std::size_t i = 0; i < kConstituents.size(); ++i)
    for (const std::string_view& a : kConstituents[i].codes) {
      if (a.empty()) continue;  // g++ 12 cannot compare an empty view here
      if (a.size() > 4 || a.compare("DATA") == 0 || a.compare("FLOW") == 0 || a.compare("HALT") == 0) return false;
      for (std::size_t k = 0; k < kConstituents.size(); ++k)
        for (const std::string_view& b : kConstituents[k].codes)
          if (&a != &b && !b.empty() && a.compare(b) == 0) return false;
    }
  return true;
}(), "a group code of two constituents, or one that is not a group code");

// The row of a group code as the deck gives it (four columns, blank-padded); nullptr for none.
const Constituent* find_constituent(std::string_view group_code);

// The array the solve of `c` starts from.
inline RealArray ModelState::*start_of(const Constituent& c) {
  return c.starts_from_prediction ? c.prediction : c.initial;
}

}  // namespace halveron::model
