#include "model/run_driver.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "model/constituents.h"
#include "model/deck.h"
#include "model/flows.h"
#include "model/messages.h"
#include "model/network_data.h"
#include "model/numeric_check.h"
#include "model/quality_inputs.h"
#include "model/reaeration.h"
#include "model/report_tables.h"
#include "model/solver.h"

namespace halveron::model {

using records::layout;

namespace {

// Sensitivity runs, where sens_run is not 0, stay silent in the window.
void progress(const ModelState& s, Run& run, std::string_view text) {
  if (s.sens_run == 0) messages::progress(run, text);
}

// --- prologue ---------------------------------------------------------------------------

void set_run_scalars(ModelState& s, Run& run, int& nerror) {
  // These defaults must be in place before the first card is read. nerror is cleared here too, so
  // counts from an earlier run do not stop this one.
  s.line_no = 0;
  s.cons_code = "    ";
  s.exponential_format = run.switches.deciflag ? 0 : 1;
  s.print_input_data = run.switches.listflag;
  s.print_hydraulics = run.switches.rptiflag;
  s.print_load_inputs = run.switches.rptlflag;
  s.print_predictions = run.switches.rptfflag;
  s.feet_per_mile = 5280.0f;
  // Zero makes temperature_correction in the reaeration step use its salinity and saturation
  // formula; a positive value would select the power of theta instead.
  s.theta_reaeration = 0.0f;
  s.theta_cbod_decay = 1.047f;
  s.theta_nbod_decay = 1.07f;
  s.theta_sod = 1.065f;
  s.theta_photo = 1.024f;
  s.theta_resp = 1.024f;
  s.theta_cbod_settling = 1.024f;
  s.theta_nbod_settling = 1.024f;
  // Option 15 is the VELDANICA equation in the reaeration table. Zero or less would mean that
  // input rates are used, without the minimum_kl floor.
  s.reaeration_option = 15;
  s.minimum_kl = 2.3f;
  s.compute_dosat = true;
  nerror = 0;
}

void stamp_run(Run& run) {
  // An empty clock would throw when called, so the system time stands in for it.
  const LocalTime t = run.clock ? run.clock() : local_time_now();
  run.runstamp = records::write_internal(layout("(I2.2,':',I2.2,1X,I2.2,'/',I2.2,'/',I4.4)"),
                                         {t.hour, t.minute, t.month, t.day, t.year}, 16);
}

void write_header(Run& run) {
  // Fixing the stamp at 16 characters makes the cuts below valid: the time is at 0 to 4 and the
  // date at 6 to 15. The strings are named locals because the views passed to the report must
  // outlive the call.
  const std::string version = records::fixed(run.version, 80);
  const std::string orgname = records::fixed(run.orgname, 80);
  const std::string stamp = records::fixed(run.runstamp, 16);
  to_report(run, layout("(A80,/,A80,/,/,'Input file is ',A,/,'Output produced at ',A,' on ',A,/)"),
            {std::string_view(version), std::string_view(orgname), records::trimmed(run.datafile),
             std::string_view(stamp).substr(0, 5), std::string_view(stamp).substr(6, 10)});
}

bool apply_title(ModelState& s, Run& run, int& nerror, const ParsedDeck& deck) {
  s.line_no = deck.title_end.line_no;
  if (deck.title_end.stop != ReadStop::closed) {
    unexpected_end(s, run, nerror);
    return false;
  }
  s.title = deck.title;
  to_report(run, layout("(A80,/)"), {std::string_view(s.title)});
  return true;
}

bool apply_network(ModelState& s, Run& run, int& nerror, const ParsedDeck& deck) {
  if (!reach_end(deck.network_end, s, run, nerror)) return false;
  s.rm_downstream = deck.rm_downstream;
  s.rm_upstream = deck.rm_upstream;
  s.rm_fall_line = deck.rm_fall_line;
  s.n_sections_in = deck.n_sections;
  return true;
}

void echo_network(const ModelState& s, Run& run) {
  to_report(run, layout("(124('*'),/,'BASIC NETWORK DATA',/,124('*'),/)"));
  to_report(run, layout("('RIVER MILE AT DOWNSTREAM END =',T35,F10.2,/,'RIVER MILE AT UPSTREAM END =',T35,F10.2,/,'RIVER MILE OF FALL LINE =',T35,F10.2,/,'NUMBER OF SECTIONS =',T35,I10,/)"),
            {s.rm_downstream, s.rm_upstream, s.rm_fall_line, s.n_sections_in});
}

// More than 999 sections do not fit the junction arrays.
bool network_fits(const ModelState& s, Run& run, int& nerror) {
  // There is one more junction than sections, so the section limit is one below the array
  // capacity.
  if (s.n_sections_in <= kCapacity - 1) return true;
  ++nerror;
  messages::too_many_sections(run, kCapacity);
  return false;
}

// A reach needs at least one section and must run upstream; NaN miles fail the second test.
bool network_is_valid(const ModelState& s, Run& run, int& nerror) {
  // The count on entry is kept so that the tests can report both a bad section count and bad river
  // miles in one run, while the result reflects just the errors found here.
  const int before = nerror;
  if (s.n_sections_in < 1) {
    ++nerror;
    messages::invalid_network(run, "NUMBER OF SECTIONS BELOW 1");
  }
  if (!(s.rm_upstream > s.rm_downstream)) {
    ++nerror;
    messages::invalid_network(run, "UPSTREAM RIVER MILE NOT ABOVE DOWNSTREAM RIVER MILE");
  } else if (s.n_sections_in >= 1 && !((s.rm_upstream - s.rm_downstream) / static_cast<float>(s.n_sections_in) > 0.0f)) {
    // A reach so short that its sections round to no length: every river mile would divide by zero.
    ++nerror;
    messages::invalid_network(run, "SECTION LENGTH NOT ABOVE ZERO");
  }
  return nerror == before;
}

// --- constituent groups -------------------------------------------------------------------

// The saturation formula is fitted from fresh water to 40 ppt. Above twice sea water its value
// means nothing (12000 gives 1E-28 mg/L); such a salinity is nearly always one given in mg/L.
constexpr int kLargestSalinityPpt = 70;

// Stops at the first junction above the limit, so one message is given however many are too high.
// Exactly 70 is accepted, and a NaN is not caught by this test.
bool salinity_fits_saturation(const ModelState& s, Run& run, int& nerror) {
  for (int j = 1; j <= s.n_junctions; ++j) {
    if (!(s.pred_salinity[j] > static_cast<float>(kLargestSalinityPpt))) continue;
    ++nerror;
    messages::salinity_too_high(run, kLargestSalinityPpt, j);
    return false;
  }
  return true;
}

bool oxygen_saturation_step(ModelState& s, Run& run, int& nerror) {
  if (s.compute_dosat && !salinity_fits_saturation(s, run, nerror)) return false;
  if (s.print_input_data) {
    to_report(run, layout("(/,20('*'),5X,A,5X,20('*'))"), {"COMPUTED OXYGEN SATURATION CONCENTRATIONS (MG/L)"});
  }
  if (s.compute_dosat) {
    for (int j = 1; j <= s.n_junctions; ++j) s.do_saturation[j] = oxygen_saturation(s.water_temp[j], s.pred_salinity[j]);
    if (s.print_input_data) write_report_table(s, run, "JUNC", s.n_junctions, s.junction_mile, s.do_saturation);
  } else if (s.print_input_data) {
    to_report(run, layout("(/,3X,'OXYGEN SATURATION CONCENTRATIONS WERE INPUT, NOT CALCULATED')"));
  }
  return true;
}

// False when the run ends inside the group.
bool solve_group(const Constituent& c, std::string_view code, ModelState& s, Run& run, int& nerror,
                 const QualityCards& cards) {
  s.modelled[c.modelled] = true;
  if (c.oxygen_equivalent > 0.0f) s.nbod_o2_ratio = c.oxygen_equivalent;
  if (c.conservative_unit) s.cons_code = records::fixed(c.codes[0], 4);
  s.group_code = std::string(code);
  const RealArray& start = s.*start_of(c);
  const RealArray& loads = s.*c.nonpoint_load;
  for (int j = 1; j <= s.n_junctions; ++j) {
    s.conc[j] = start[j];
    s.np_load[j] = loads[j];
  }
  if (c.kinetics == Kinetics::oxygen) {
    if (!oxygen_saturation_step(s, run, nerror)) return false;
    compute_reaeration(s, run, nerror);
  }
  read_quality_group(s, run, nerror, cards);
  if (c.kinetics == Kinetics::oxygen) {
    s.n_fixed_do = s.n_fixed;
    s.fixed_do_junction = s.fixed_junction;
  }
  build_mass_balance(s, run, nerror);
  if (nerror == 0) check_state_numbers(s, run, nerror, CheckedArrays::group_step);
  if (nerror > 0) return false;
  solve_tridiagonal(s, run, nerror);  // a zero pivot counts as an error and leaves no table to print
  if (nerror == 0) check_state_numbers(s, run, nerror, CheckedArrays::group_step);
  if (nerror > 0) return false;
  write_predicted_table(s, run);
  RealArray& result = s.*c.prediction;
  for (int j = 1; j <= s.n_junctions; ++j) result[j] = s.conc[j];
  return true;
}

// Runs one group as read. False when the run ends.
bool run_group(const DeckGroup& g, ModelState& s, Run& run, int& nerror) {
  s.line_no = g.line_no;
  if (g.constituent != nullptr) return solve_group(*g.constituent, g.code, s, run, nerror, g.quality);
  if (g.code == "DATA") {
    read_data_group(s, run, nerror, g.data);
    if (nerror == 0) check_state_numbers(s, run, nerror);
    if (nerror > 0) return false;
    progress(s, run, "..... PHYSICAL/BIOLOGICAL DATA READ COMPLETE");
    return true;
  }
  read_flow_group(s, run, nerror, g.flows);
  if (nerror == 0) check_state_numbers(s, run, nerror);
  if (nerror > 0) return false;
  progress(s, run, "..... FLOW-BASED CALCULATIONS COMPLETE");
  return true;
}

// --- reading --------------------------------------------------------------------------

bool read_network_card(CardReader& reader, ParsedDeck& deck) {
  if (!reader.next()) {
    deck.network_end = reader.end(ReadStop::unexpected_end);
    return false;
  }
  const bool ok = records::read_internal(layout(kNetworkCardLayout), reader.card,
                                         {&deck.rm_downstream, &deck.rm_upstream, &deck.rm_fall_line,
                                          &deck.n_sections}) == records::ReadStatus::ok;
  deck.network_end = reader.end(ok ? ReadStop::closed : ReadStop::format_error);
  return ok;
}

// The network a run sets up from the deck's network card, for the readers of the groups;
// nullptr when a run refuses the network (and so reads no group).
std::unique_ptr<ModelState> network_of(const ParsedDeck& deck) {
  auto network = std::make_unique<ModelState>();
  ModelState& n = *network;
  n.rm_downstream = deck.rm_downstream;
  n.rm_upstream = deck.rm_upstream;
  n.rm_fall_line = deck.rm_fall_line;
  n.n_sections_in = deck.n_sections;
  n.feet_per_mile = 5280.0f;
  Run quiet;  // the run reports a refused network; reading only stops there
  int refused = 0;
  if (!network_fits(n, quiet, refused) || !network_is_valid(n, quiet, refused)) return nullptr;
  set_up_run(n);
  return network;
}

// Reads one group-code line and its group into the deck. False when reading ends: at HALT,
// at a deck error, or when the group's own cards ended at one.
bool read_group(CardReader& reader, const ModelState& network, ParsedDeck& deck) {
  std::string line;
  if (!reader.next_into(line)) {
    deck.end = reader.end(ReadStop::unexpected_end);
    return false;
  }
  DeckGroup g;
  g.line_no = reader.line_no;
  if (records::read_internal(layout("(A4)"), line, {records::Text{&g.code, 4}}) != records::ReadStatus::ok) {
    deck.end = reader.end(ReadStop::format_error);
    return false;
  }
  if (g.code == "HALT") {
    deck.end = reader.end(ReadStop::closed);
    deck.halted = true;
    return false;
  }
  ReadStop stop = ReadStop::closed;
  if (g.code == "DATA") {
    g.data = read_data_cards(reader, network);
    stop = g.data.end.stop;
  } else if (g.code == "FLOW") {
    g.flows = read_flow_cards(reader, network);
    stop = g.flows.end.stop;
  } else if ((g.constituent = find_constituent(g.code)) != nullptr) {
    g.quality = read_quality_cards(reader, network);
    stop = g.quality.end.stop;
  } else {
    deck.end = reader.end(ReadStop::invalid_group);
    deck.end.code = g.code;
    deck.end.code_line = reader.line_no;
    return false;
  }
  deck.groups.push_back(std::move(g));
  // A group whose cards ended at a deck error ends every run in it: nothing after it is read.
  deck.end = reader.end(ReadStop::closed);
  return stop == ReadStop::closed;
}

}  // namespace

// The code is fitted to four characters first, so a shorter one can match the table. The result is
// the index that solve_group sets in modelled, or 0 for an unknown code.
int constituent_flag(std::string_view code) {
  const Constituent* c = find_constituent(records::fixed(code, 4));
  return c != nullptr ? c->modelled : 0;
}

// The names are views, not copies. Constituents can have fewer codes than slots, so empty slots
// are skipped.
std::vector<std::string_view> group_code_names() {
  std::vector<std::string_view> names = {"DATA", "FLOW", "HALT"};
  for (const Constituent& c : kConstituents) {
    for (std::string_view name : c.codes)
      if (!name.empty()) names.push_back(name);
  }
  return names;
}

bool is_constituent_group(std::string_view code) { return find_constituent(records::fixed(code, 4)) != nullptr; }

void set_up_run(ModelState& s) {
  s.n_channels = s.n_sections_in;
  s.n_junctions = s.n_channels + 1;
  s.section_length = (s.rm_upstream - s.rm_downstream) / static_cast<float>(s.n_channels);
  s.section_length_ft = s.section_length * s.feet_per_mile;
  // The driver refuses more than 999 sections; the bounds keep a direct call inside the arrays.
  const int nj = std::clamp(s.n_junctions, 0, kCapacity);
  const int nc = std::clamp(s.n_channels, 0, kCapacity);
  // Every array from a freshly constructed set: nothing of an earlier run survives.
  static_assert(std::is_trivially_copyable_v<StateArrays>, "the arrays are cleared as bytes");
  std::memset(static_cast<void*>(static_cast<StateArrays*>(&s)), 0, sizeof(StateArrays));  // a constructed set's zeros
  s.water_temp.fill(20.0f);
  if (nj >= 1) s.junction_mile[1] = s.rm_downstream;
  for (int j = 2; j <= nj; ++j) s.junction_mile[j] = s.junction_mile[j - 1] + s.section_length;
  if (nc >= 1) s.channel_mile[1] = s.section_length / 2.0f + s.rm_downstream;
  for (int i = 2; i <= nc; ++i) s.channel_mile[i] = s.channel_mile[i - 1] + s.section_length;
}

ParsedDeck parse_deck(records::LineSource* lines) {
  ParsedDeck deck;
  CardReader reader{lines};
  if (!reader.next_into(deck.title)) {
    deck.title_end = reader.end(ReadStop::unexpected_end);
    return deck;
  }
  deck.title_end = reader.end(ReadStop::closed);
  if (!read_network_card(reader, deck)) return deck;
  const std::unique_ptr<ModelState> network = network_of(deck);
  if (network == nullptr) return deck;
  while (read_group(reader, *network, deck)) {
  }
  return deck;
}

void read_line_after_halt(records::LineSource* lines, ParsedDeck& deck) {
  if (std::string after; deck.halted && lines != nullptr && lines->next(after)) deck.after_halt = std::move(after);
}

void run_steady_state(ModelState& s, Run& run, int& nerror, const ParsedDeck& deck) {
  set_run_scalars(s, run, nerror);
  stamp_run(run);
  write_header(run);
  if (!apply_title(s, run, nerror, deck)) return;
  if (!apply_network(s, run, nerror, deck)) return;
  echo_network(s, run);
  progress(s, run, "..... BASIC NETWORK DATA READ COMPLETE");
  if (!network_fits(s, run, nerror)) return;
  if (!network_is_valid(s, run, nerror)) return;
  set_up_run(s);
  // Every step that computes is followed by the check for values beyond 32-bit reals.
  check_state_numbers(s, run, nerror);
  if (nerror > 0) return;
  for (const DeckGroup& g : deck.groups) {
    if (!run_group(g, s, run, nerror)) return;
  }
  // Reading ended after the last group (a group that ended at a deck error has ended the run).
  reach_end(deck.end, s, run, nerror);
}

void run_steady_state(ModelState& s, Run& run, int& nerror) { run_steady_state(s, run, nerror, parse_deck(run.deck)); }

}  // namespace halveron::model
