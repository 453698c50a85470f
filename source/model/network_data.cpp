#include "model/network_data.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>

#include "model/constituents.h"
#include "model/deck.h"
#include "model/interpolation.h"
#include "model/messages.h"
#include "model/reaeration.h"
#include "model/report_tables.h"
#include "model/sensitivity_codes.h"

namespace halveron::model {

using records::layout;

namespace {

constexpr float kEvaporationDivisor = 18622400.0f;  // in/mo of net evaporation to the model's unit

enum class At { junctions, channels };

// What a table card does to its interpolated values, besides storing them.
enum class Rule {
  none,
  fall_line,         // no tidal velocity above the fall line
  scaled,            // times the card's sensitivity slot
  temperature,       // plus the temperature slot; marks temperature as modelled
  evaporation,       // scaled, echoed in in/mo, then stored in the model's unit
  corrected,         // rate at 20 deg C to the stream temperature, then scaled
  input_reaeration,  // rates are input: the reaeration equation is switched off
  input_saturation,  // saturations are input, then scaled
  nonpoint_flow,     // inflows from the values, outflows from the second values
};

// One row drives the whole handling of a table card. The member pointers name the array and the
// coefficient without tying the row to a particular state, which lets the table be a compile-time
// constant; they are bound to the run's state in process_table_card and apply_rule.
struct TableCard {
  std::array<std::string_view, 3> codes;
  RealArray ModelState::* target;
  At at;
  Rule rule;
  // Must be set when the rule is corrected, because apply_rule dereferences it there without a
  // test; null under the other rules.
  float ModelState::* theta;     // temperature coefficient of a corrected rate
  std::string_view heading;
  int slot = 0;                  // the sensitivity slot whose parameter scales the card, 0 for none
};

using S = ModelState;
constexpr At J = At::junctions;
constexpr At C = At::channels;

// The slot of the sensitivity parameter whose cards include `code`, 0 for none.
constexpr int card_slot(std::string_view code) {
  for (const SensitivityCode& p : kSensitivityCodes) {
    for (const std::string_view& card : p.cards) {
      if (!card.empty() && card.compare(code) == 0) return p.slot;  // g++ 12 rejects == of these views in a constant expression
    }
  }
  return 0;
}

// Each card gets its slot from the sensitivity table, the one place that says which cards a
// parameter scales; every alias of a card must name the same parameter.
template <std::size_t N>
constexpr std::array<TableCard, N> with_slots(std::array<TableCard, N> cards) {
  for (TableCard& c : cards) {
    c.slot = card_slot(c.codes[0]);
    const bool scaled = c.rule != Rule::none && c.rule != Rule::fall_line && c.rule != Rule::input_reaeration;
    // Runs during constant evaluation, where a throw stops the build. The scaling rules index
    // sens_factor, which is numbered from 1, so a row with slot 0 under such a rule would read
    // before its first element. The reverse case, a slot on a rule that ignores it, would be a
    // parameter without effect.
    if (scaled != (c.slot > 0)) throw "a card scaled without a sensitivity parameter, or one not applied";
    for (const std::string_view& alias : c.codes) {
      if (!alias.empty() && card_slot(alias) != c.slot) throw "aliases of one card scaled by different parameters";
    }
  }
  return cards;
}

// The cards of the physical and biological data; the constituents' cards follow from their table.
constexpr std::array<TableCard, 22> kDataCards = {{
    {{"DEPTH D", "A1"}, &S::depth_coef_d, C, Rule::none, nullptr, "D COEFFICIENT FOR DEPTH EQUATION"},
    {{"DEPTH E", "A2"}, &S::depth_exp_e, C, Rule::none, nullptr, "E EXPONENT FOR DEPTH EQUATION"},
    {{"DEPTH F", "DEPTH", "A3"}, &S::depth_const_f, C, Rule::none, nullptr, "F CONSTANT FOR DEPTH EQUATION"},
    {{"WIDTH A", "B1"}, &S::width_coef_a, C, Rule::none, nullptr, "A COEFFICIENT FOR WIDTH EQUATION"},
    {{"WIDTH B", "B2"}, &S::width_exp_b, C, Rule::none, nullptr, "B EXPONENT FOR WIDTH EQUATION"},
    {{"WIDTH C", "WIDTH", "B3"}, &S::width_const_c, C, Rule::none, nullptr, "C CONSTANT FOR WIDTH EQUATION"},
    {{"VELO", "VELOCITY"}, &S::tidal_velocity, C, Rule::fall_line, nullptr, "AVERAGE CHANNEL TIDAL VELOCITIES (FT/SEC)"},
    {{"DISP", "DISPERSI"}, &S::dispersion, C, Rule::scaled, nullptr, "CHANNEL DISPERSION COEFFICIENTS (SQ FT/SEC)"},
    {{"TEMP", "TEMPERAT"}, &S::water_temp, J, Rule::temperature, nullptr, "JUNCTION WATER TEMPERATURES (DEG-C)"},
    {{"EVAP", "EVAPORAT"}, &S::net_evaporation, J, Rule::evaporation, nullptr, "NET EVAPORATION - RAINFALL (IN/MO)"},
    {{"PHOTO", "PHOTOSYN"}, &S::photosynthesis, J, Rule::corrected, &S::theta_photo, "DAILY PHOTOSYNTHESIS RATE (GM O2/SQ M/DAY) CORRECTED TO STREAM TEMP"},
    {{"RESP", "RESPIRAT"}, &S::respiration, J, Rule::corrected, &S::theta_resp, "DAILY RESPIRATION RATE (GM O2/SQ M/DAY) CORRECTED TO STREAM TEMP"},
    {{"SEDI", "SEDIMENT", "SOD"}, &S::sod, J, Rule::corrected, &S::theta_sod, "SEDIMENT OXYGEN DEMAND (GM 02/SQ M/DAY) CORRECTED TO STREAM TEMP"},
    {{"CDECAY", "COXY"}, &S::cbod_decay_rate, J, Rule::corrected, &S::theta_cbod_decay, "CBOD DEOXYGENATION RATES (1/DAY) CORRECTED TO STREAM TEMP"},
    {{"CSED", "CSET", "CBOD SET"}, &S::cbod_settling_rate, J, Rule::corrected, &S::theta_cbod_settling, "CBOD SETTLING RATES (1/DAY) CORRECTED TO STREAM TEMP"},
    {{"NDECAY", "NOXY"}, &S::nbod_decay_rate, J, Rule::corrected, &S::theta_nbod_decay, "NBOD DEOXYGENATION RATES (1/DAY) CORRECTED TO STREAM TEMP"},
    {{"NSED", "NSET", "NBOD SET"}, &S::nbod_settling_rate, J, Rule::corrected, &S::theta_nbod_settling, "NBOD SETTLING RATES (1/DAY) CORRECTED TO STREAM TEMP"},
    {{"REAER", "REAERATI"}, &S::reaeration_rate, J, Rule::input_reaeration, nullptr, "MANUALLY INPUT REAERATION RATES (1/DAY) AT 20C"},
    {{"SATD", "SATDO", "DOSAT"}, &S::do_saturation, J, Rule::input_saturation, nullptr, "INPUT OXYGEN SATURATION CONCENTRATIONS (MG/L)"},
    {{"NONPFLOW"}, &S::nonpoint_inflow, J, Rule::nonpoint_flow, nullptr, "NONPOINT SOURCE INFLOWS (CFS/MILE)"},
    {{"CESC"}, &S::escape_coef, J, Rule::scaled, nullptr, "ESCAPE COEFFICIENT (1/FT)"},
    {{"SLOPE", "SLOP"}, &S::bed_slope, J, Rule::scaled, nullptr, "SLOPE OF THE STREAMBED (FT/FT)"},
}};

constexpr std::size_t constituent_card_count() {
  std::size_t n = 0;
  // An empty first code means the constituent has no such card. These tests must stay the same as
  // those in all_table_cards, since this count sizes the array filled there.
  for (const Constituent& c : kConstituents) n += (c.initial_card.codes[0].empty() ? 0 : 1) + (c.nonpoint_card.codes[0].empty() ? 0 : 1);
  return n;
}

// Every table card in order of lookup: the data cards, then each constituent's initial
// concentrations and nonpoint loads (junction values, scaled where a parameter names them).
constexpr auto all_table_cards() {
  std::array<TableCard, kDataCards.size() + constituent_card_count()> cards{};
  std::size_t n = 0;
  for (const TableCard& c : kDataCards) cards[n++] = c;
  for (const Constituent& c : kConstituents) {
    // Initial concentrations are stored as interpolated. If a sensitivity parameter came to name
    // one of these cards, with_slots would stop the build until the rule here is changed.
    if (!c.initial_card.codes[0].empty()) cards[n++] = {c.initial_card.codes, c.initial, J, Rule::none, nullptr, c.initial_card.heading};
  }
  for (const Constituent& c : kConstituents) {
    if (c.nonpoint_card.codes[0].empty()) continue;
    const Rule rule = card_slot(c.nonpoint_card.codes[0]) > 0 ? Rule::scaled : Rule::none;
    cards[n++] = {c.nonpoint_card.codes, c.nonpoint_load, J, rule, nullptr, c.nonpoint_card.heading};
  }
  // Compares every pair of codes, aliases within one row included, and skips only a code against
  // itself. The lookup returns the first matching row, so a repeated code would make the later row
  // unreachable.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < n; ++k)
      for (const std::string_view& a : cards[i].codes)
        for (const std::string_view& b : cards[k].codes)
          if ((i != k || &a != &b) && !a.empty() && a.compare(b) == 0) throw "one code for two table cards";
  return with_slots(cards);
}

// Being constexpr, this forces the building and its checks into compilation; the throws above can
// therefore not occur in a run.
constexpr auto kTableCards = all_table_cards();

constexpr std::string_view kOutflowHeading = "NONPOINT SOURCE OUTFLOWS (CFS/MILE)";

// code == fixed(name, 8), without building the padded name.
bool is_code(std::string_view code, std::string_view name) {
  // The name must be followed by blanks up to column 8, so a short code does not match a longer
  // one: the card "DEPTH D " is not DEPTH, because a D stands after the blank.
  name = name.substr(0, std::min<std::size_t>(name.size(), 8));
  return code.size() == 8 && code.starts_with(name) && code.find_first_not_of(' ', name.size()) == std::string_view::npos;
}

bool is_any(std::string_view code, const std::array<std::string_view, 3>& names) {
  for (std::string_view name : names) {
    // Unused alias places are empty and must be skipped: an empty name would match a code field of
    // eight blanks, and a blank card would be taken for the first row with a free place.
    if (!name.empty() && is_code(code, name)) return true;
  }
  return false;
}

// The integer part of a real, held within the range of a 32-bit integer.
int truncated(float x) {
  // Converting NaN or an out-of-range real to int is undefined in C++, so those cases are settled
  // first. The upper limit is 2 to the 31st, one more than INT_MAX, which a 32-bit real cannot
  // hold exactly. Otherwise the fraction is dropped towards zero: 3.7 gives 3 and -0.5 gives 0.
  if (std::isnan(x)) return 0;
  if (x >= 2147483648.0f) return INT_MAX;
  if (x <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(x);
}

// --- messages of the DATA group -------------------------------------------------------

void invalid_equation(Run& run, int number, int& nerror) {
  ++nerror;
  messages::invalid_reaeration_equation(run, number);
}

void heading(Run& run, std::string_view text) { to_report(run, layout("(/,20('*'),5X,A,5X,20('*'))"), {text}); }

// --- reading --------------------------------------------------------------------------

// Reads `count` data lines into the table. False at a deck error, with `end` set.
bool read_data_lines(CardReader& reader, int count, MileTable& table, ReadEnd& end) {
  table.n = 0;
  for (int k = 1; k <= count; ++k) {
    if (!reader.next()) {
      end = reader.end(ReadStop::unexpected_end);
      return false;
    }
    int sequence = 0;
    if (records::read_internal(layout(kDataLineLayout), reader.card,
                               {&sequence, &table.mile[k], &table.value[k], &table.second[k]}) !=
        records::ReadStatus::ok) {
      end = reader.end(ReadStop::format_error);
      return false;
    }
    table.n = k;
  }
  return true;
}

// --- processing -----------------------------------------------------------------------

struct Points {
  // Count and miles must belong together: they give INTER and OUTGO the same points for a target
  // array. The miles are a reference into the state, so the struct must not outlive it.
  int count;
  const RealArray& miles;
  std::string_view label;
};

Points points_of(const ModelState& s, At at) {
  if (at == At::junctions) return {s.n_junctions, s.junction_mile, "JUNC"};
  return {s.n_channels, s.channel_mile, "CHAN"};
}

void scale(RealArray& target, int count, float factor) {
  for (int k = 1; k <= count; ++k) target[k] = target[k] * factor;
}

void apply_rule(const TableCard& c, ModelState& s, RealArray& target, int count) {
  switch (c.rule) {
    case Rule::fall_line:
      for (int i = 1; i <= count; ++i) {
        // Channel i is judged by junction i, its downstream end. With the fall line at mile 10, a
        // channel from 9.5 to 10.5 keeps its tidal velocity and the next one up gets zero.
        if (s.junction_mile[i] > s.rm_fall_line) target[i] = 0.0f;
      }
      break;
    case Rule::temperature:
      // The slot is an addend in degrees here, not a factor, so 0 leaves the temperatures
      // unchanged, where the scaling rules need 1.
      for (int j = 1; j <= count; ++j) target[j] = target[j] + s.sens_factor[c.slot];
      break;
    case Rule::corrected: {
      const float theta = s.*c.theta;
      for (int j = 1; j <= count; ++j) {
        // Uses water_temp as it stands now: a TEMP card later in the deck does not correct rates
        // already stored. With theta 1.047, 25 degrees and a slot of 1, a rate of 0.2 becomes 0.2
        // * 1.047^5, about 0.252; at 20 degrees it stays as given.
        target[j] = target[j] * std::pow(theta, s.water_temp[j] - 20.0f) * s.sens_factor[c.slot];
      }
      break;
    }
    case Rule::scaled:
    case Rule::evaporation:
    case Rule::input_saturation:
    case Rule::nonpoint_flow:
      // Evaporation is only scaled at this point; its change of unit waits in process_table_card
      // until the echo is written.
      scale(target, count, s.sens_factor[c.slot]);
      break;
    case Rule::none:
    case Rule::input_reaeration:
      break;
  }
}

// The card's values stored at its points, then scaled or adjusted by its rule and echoed.
void fill_and_echo(const TableCard& c, ModelState& s, Run& run, const std::vector<float>& values, RealArray& target,
                   std::string_view title) {
  const Points p = points_of(s, c.at);
  std::copy(values.begin(), values.end(), target.data());
  apply_rule(c, s, target, p.count);
  if (s.print_input_data) {
    heading(run, title);
    write_report_table(s, run, p.label, p.count, p.miles, target);
  }
}

void process_table_card(const TableCard& c, ModelState& s, Run& run, const DataCard& card) {
  if (c.rule == Rule::temperature) s.modelled[1] = true;
  if (c.rule == Rule::input_saturation) s.compute_dosat = false;
  RealArray& target = s.*c.target;
  fill_and_echo(c, s, run, card.values, target, c.heading);
  if (c.rule == Rule::nonpoint_flow) fill_and_echo(c, s, run, card.second, s.nonpoint_outflow, kOutflowHeading);
  if (c.rule == Rule::evaporation) {
    for (int j = 1; j <= s.n_junctions; ++j) target[j] = target[j] / kEvaporationDivisor;
  }
  if (c.rule == Rule::input_reaeration) s.reaeration_option = 0;
}

// A table's values at the points of `network`, as the interpolation gives them.
std::vector<float> interpolated(const TableCard& c, const ModelState& network, MileTable& table, TableColumn column) {
  const Points p = points_of(network, c.at);
  RealArray at_points;
  interpolate_to_junctions(at_points, p.count, table, p.miles, column);
  const int n = std::clamp(p.count, 0, kCapacity);
  return std::vector<float>(at_points.data(), at_points.data() + n);
}

void select_equation(ModelState& s, Run& run, float number, int& nerror) {
  // The equation number shares the real field that holds the count on table cards, so its fraction
  // is dropped. An unknown number is counted as an error but does not end the group, and later
  // cards are still read.
  s.reaeration_option = truncated(number);
  if (const ReaerationEquation* e = find_reaeration_equation(s.reaeration_option)) {
    s.reaeration_name = records::fixed(e->name, 40);
  } else {
    invalid_equation(run, s.reaeration_option, nerror);
  }
  if (s.print_input_data) {
    heading(run, "REAERATION RATE EQUATION");
    to_report(run, layout("(/,5X,'ALL VALUES CALCULATED USING ',A,' EQUATION')"), {records::trimmed(s.reaeration_name)});
  }
}

void set_minimum_kl(ModelState& s, Run& run, float number) {
  s.minimum_kl = number;
  if (s.print_input_data) {
    heading(run, "MINIMUM KL");
    to_report(run, layout("(/,5X,'ALL VALUES = ',F7.3)"), {s.minimum_kl});
  }
}

const TableCard* find_table_card(std::string_view code) {
  for (const TableCard& c : kTableCards) {
    // The pointer returned refers to the constant table and stays valid for the whole program;
    // null means that the code is not a table card, though it may still be one of the special
    // codes.
    if (is_any(code, c.codes)) return &c;
  }
  return nullptr;
}

bool is_compute_saturation(std::string_view code) {
  return is_code(code, "C-SATDO") || is_code(code, "C-SAT") || is_code(code, "C-DOSAT");
}

// Reads one code card with its data lines into `cards`. False when the group has ended, at
// STOP or at a deck error, with `cards.end` set.
bool read_one_card(CardReader& reader, const ModelState& network, MileTable& table, DataCards& cards) {
  if (!reader.next()) {
    cards.end = reader.end(ReadStop::unexpected_end);
    return false;
  }
  const int code_line = reader.line_no;
  std::string code;
  DataCard card;
  if (records::read_internal(layout(kDataCodeLayout), reader.card, {records::Text{&code, 8}, &card.number}) !=
      records::ReadStatus::ok) {
    cards.end = reader.end(ReadStop::format_error);
    return false;
  }
  auto stop_at_code = [&](ReadStop stop) {
    cards.end = reader.end(stop);
    cards.end.code = code;
    cards.end.code_line = code_line;
    return false;
  };
  auto keep = [&](DataCodeKind kind) {
    card.kind = kind;
    card.line_no = reader.line_no;
    cards.cards.push_back(std::move(card));
    return true;
  };
  if (is_code(code, "STOP")) {
    cards.end = reader.end(ReadStop::closed);
    return false;
  }
  if (is_code(code, "C-REAER")) return keep(DataCodeKind::equation);
  if (is_code(code, "MINI-KL")) return keep(DataCodeKind::minimum_kl);
  // The count is checked before any line is read, so a mistyped count cannot read on for ages.
  if (card.number >= kMaxDataLines + 1.0f) return stop_at_code(ReadStop::data_code_with_too_many_lines);
  const int count = card.number >= 1.0f ? truncated(card.number) : 0;
  if (!read_data_lines(reader, count, table, cards.end)) return false;

  if (const TableCard* c = find_table_card(code)) {
    if (table.n < 1) return stop_at_code(ReadStop::data_code_without_lines);
    card.table = static_cast<int>(c - kTableCards.data());
    card.values = interpolated(*c, network, table, TableColumn::value);
    if (c->rule == Rule::nonpoint_flow) card.second = interpolated(*c, network, table, TableColumn::second);
    return keep(DataCodeKind::table);
  }
  if (is_compute_saturation(code)) return keep(DataCodeKind::compute_saturation);
  return stop_at_code(ReadStop::unknown_data_code);
}

// Acts on one card of the group as read.
void act_on_card(const DataCard& card, ModelState& s, Run& run, int& nerror) {
  s.line_no = card.line_no;
  switch (card.kind) {
    case DataCodeKind::table:
      process_table_card(kTableCards[static_cast<std::size_t>(card.table)], s, run, card);
      break;
    case DataCodeKind::equation:
      select_equation(s, run, card.number, nerror);
      break;
    case DataCodeKind::minimum_kl:
      set_minimum_kl(s, run, card.number);
      break;
    case DataCodeKind::compute_saturation:
      s.compute_dosat = true;
      break;
    case DataCodeKind::stop:
      break;
  }
}

}  // namespace

bool find_data_code(std::string_view code, DataCodeInfo& info) {
  // Padding to eight columns is needed because is_code refuses any other length; callers may pass
  // the code without trailing blanks. On false, info is left as it was.
  const std::string field = records::fixed(code, 8);
  if (const TableCard* c = find_table_card(field)) {
    info = {DataCodeKind::table, c->codes[0], c->at == At::channels};
    return true;
  }
  if (is_compute_saturation(field)) {
    info = {DataCodeKind::compute_saturation, "C-SATDO", false};
  } else if (is_code(field, "C-REAER")) {
    info = {DataCodeKind::equation, "C-REAER", false};
  } else if (is_code(field, "MINI-KL")) {
    info = {DataCodeKind::minimum_kl, "MINI-KL", false};
  } else if (is_code(field, "STOP")) {
    info = {DataCodeKind::stop, "STOP", false};
  } else {
    return false;
  }
  return true;
}

std::vector<std::string_view> data_code_names() {
  std::vector<std::string_view> names;
  for (const TableCard& c : kTableCards) {
    for (std::string_view name : c.codes)
      if (!name.empty()) names.push_back(name);
  }
  // These codes are not in kTableCards and must be listed by hand, in step with the tests in
  // read_one_card, find_data_code and canonical_data_code.
  for (std::string_view name : {"C-SATDO", "C-SAT", "C-DOSAT", "C-REAER", "MINI-KL", "STOP"}) names.push_back(name);
  return names;
}

DataCards read_data_cards(CardReader& reader, const ModelState& network) {
  DataCards cards;
  MileTable table;
  while (read_one_card(reader, network, table, cards)) {
  }
  return cards;
}

void read_data_group(ModelState& s, Run& run, int& nerror, const DataCards& cards) {
  if (s.print_input_data) to_report(run, layout("(124('*'),/,'ESTUARY/STREAM INPUT DATA',/,124('*'))"));
  for (const DataCard& card : cards.cards) act_on_card(card, s, run, nerror);
  reach_end(cards.end, s, run, nerror);
}

void read_data_group(ModelState& s, Run& run, int& nerror) {
  CardReader reader{run.deck, s.line_no, s.card};
  read_data_group(s, run, nerror, read_data_cards(reader, s));
}

std::string_view canonical_data_code(std::string_view code) {
  const std::string padded = records::fixed(code, 8);
  // The views returned here and below point to constant names, not into the local padded string,
  // so they remain valid after the return.
  if (const TableCard* c = find_table_card(padded)) return c->codes[0];
  if (is_compute_saturation(padded)) return "C-SATDO";
  for (std::string_view other : {"C-REAER", "MINI-KL", "STOP"}) {
    if (is_code(padded, other)) return other;
  }
  return {};
}

}  // namespace halveron::model
