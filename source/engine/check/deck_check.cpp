// The deck's own check: the title, the network card, the groups up to HALT and the line
// after it, walked card by card as the model reads them, but read on past every problem.

#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

#include "engine/check/check_passes.h"
#include "engine/deck/card_fields.h"
#include "model/deck.h"
#include "model/flows.h"
#include "model/interpolation.h"
#include "model/network_data.h"
#include "model/quality_inputs.h"
#include "model/reaeration.h"
#include "model/run_driver.h"
#include "records/numbers.h"
#include "records/record.h"

namespace halveron::engine::check {

namespace {

using model::DataCodeInfo;
using model::DataCodeKind;
using records::LayoutField;

// Where a finding about a card's number points: the field's columns as the layout the model
// reads that kind of card by places them.
const LayoutField& field_at(CardKind kind, CardField field) { return *field_columns(kind, field); }

// Values that are not physical for a DATA card; `high` is ignored when not above `low`.
struct Range {
  std::string_view code;  // the first code of the card's row
  float low;
  // Checked only when above low, so kNone (0) switches it off for a row whose low is 0. A row with
  // a negative low could not use kNone: 0 would then count as a real upper limit.
  float high;
  std::string_view what;
  // Ends the warning sentence after the limits. The rows of kRanges leave it out and so share this
  // text.
  std::string_view effect = "the run uses it as given";
};

// The two power laws of a channel's geometry, depth = D * Q^E + F and width = A * Q^B + C: the
// coefficient and constant tables of each. With Q above 0, a channel whose coefficient and
// constant are both 0 or below has no depth (or width) whatever the flow.
struct GeometryLaw {
  std::string_view coefficient, constant;  // first codes of the DATA rows
  std::string_view quantity;               // "depth", "width"
  // The text needs its '#', because geometry_effect replaces the character at text.find('#') and
  // std::string::replace throws when the position is npos.
  std::string_view stop;                   // what the run does at such a channel, '#' its number
  bool stops;                              // an error: the run ends there
  std::string_view what;                   // the range text of a negative value
};
constexpr GeometryLaw kGeometryLaws[] = {
    {"DEPTH D", "DEPTH F", "depth", "stops (ZERO DEPTH IN JUNCTION#)", true, "depths (ft)"},
    {"WIDTH A", "WIDTH C", "width", "reports ZERO WIDTH IN JUNCTION# and leaves its velocities at 0", false,
     "widths (ft)"},
};

// Stands for "no upper limit" in the rows below, since the test r.high > r.low fails for 0 against
// 0.
constexpr float kNone = 0.0f;
// Matched by the full code name in data_line; a code without a row gets no range check there. The
// geometry codes have no row because geometry_law and negative_geometry judge them, where both
// terms of a law can be weighed together.
constexpr Range kRanges[] = {
    {"TEMP", -2.0f, 45.0f, "water temperatures (deg C)"},
    {"VELO", 0.0f, kNone, "tidal velocities"},
    {"DISP", 0.0f, kNone, "dispersion coefficients"},
    {"PHOTO", 0.0f, kNone, "photosynthesis rates"},
    {"RESP", 0.0f, kNone, "respiration rates"},
    {"SEDI", 0.0f, kNone, "sediment oxygen demands"},
    {"CDECAY", 0.0f, kNone, "decay rates"},
    {"CSED", 0.0f, kNone, "settling rates"},
    {"NDECAY", 0.0f, kNone, "decay rates"},
    {"NSED", 0.0f, kNone, "settling rates"},
    {"REAER", 0.0f, kNone, "reaeration rates"},
    {"SATD", 0.0f, kNone, "DO saturations"},
    {"INITCBOD", 0.0f, kNone, "concentrations"},
    {"INITNBOD", 0.0f, kNone, "concentrations"},
    {"INITNO3", 0.0f, kNone, "concentrations"},
    {"INITDO", 0.0f, kNone, "concentrations"},
    {"INITSAL", 0.0f, 45.0f, "salinities (ppt)"},
    {"INITTDS", 0.0f, kNone, "concentrations"},
    {"INITCHL", 0.0f, kNone, "concentrations"},
    {"INITSO4", 0.0f, kNone, "concentrations"},
    {"INITCONS", 0.0f, kNone, "concentrations"},
    {"NONPFLOW", 0.0f, kNone, "nonpoint flows"},
    {"CESC", 0.0f, kNone, "escape coefficients"},
    {"SLOPE", 0.0f, kNone, "slopes"},
};

// "2, 3, ... and 17": the numbers C-REAER accepts.
std::string equation_numbers() {
  std::string out;
  const auto all = model::reaeration_equations();
  // The first number gets no separator, the last gets " and ", the others a comma: options 2, 3
  // and 17 give "2, 3 and 17". Because k == 0 is tested first, a single option stands alone.
  for (std::size_t k = 0; k < all.size(); ++k)
    out += (k == 0 ? "" : k + 1 == all.size() ? " and " : ", ") + std::to_string(all[k].option);
  return out;
}

// Tells the load codes from NONPFLOW, which shares the prefix but carries two flows per line and
// has its own row in kRanges.
bool is_nonpoint_load(std::string_view code) { return code.substr(0, 4) == "NONP" && code != "NONPFLOW"; }

// What match_flows needs of a flow card once its group is over. The label is the raw four columns,
// blanks included, so that it compares equal to the same columns of a quality card.
struct FlowCard {
  int line;
  std::string label;
  float mile;
  int junction;
};

// Lives only while its constituent group is read and matched. The line pointer goes into
// DeckChecker::lines_, which is not changed after construction.
struct QualityCard {
  const Line* line;
  float mile, flow, concentration;
  int junction;
  bool fixed;
};

// Walks the deck once, front to back, with next_ as the cursor. Later steps lean on what earlier
// ones left behind: the network card gives the junctions, DATA groups fill the geometry tables
// that the first FLOW group judges, and flow cards sum up the inflows that constituent groups are
// compared with. Reading groups in another order would change the findings.
class DeckChecker {
 public:
  DeckChecker(const CheckedText& deck, std::vector<Finding>& out, DeckFacts& facts)
      : lines_(split_lines(deck.text)), findings_(out, deck.name, "the run stops with FORMAT ERROR AT LINE NUMBER #"), facts_(facts) {}

  void run();

 private:
  // Filled in the constructor and left alone afterwards: groups_, geometry_ and data_opening_ keep
  // pointers to its elements, which a resize would leave dangling.
  std::vector<Line> lines_;
  // Index of the next unread line. After next_card returns a card it stands just past that card,
  // which is what lets data_group hand a line back with --next_.
  std::size_t next_ = 0;
  Findings findings_;
  DeckFacts& facts_;
  int n_junctions_ = 0;
  float section_length_ = 0;
  float fall_line_ = 0;
  // Empty until network_ranges accepts the card, so code that indexes it must first see
  // facts_.network_ok. Outflows are not added here.
  std::vector<float> point_inflow_;  // per junction, 1-based, as the flow cards add it
  std::vector<FlowCard> flow_cards_;
  // Set by never_ends so that groups() does not report the missing HALT on top of the missing
  // STOP; both come from the same end of the deck.
  bool ended_inside_group_ = false;
  std::vector<std::pair<const Line*, std::string>> groups_;  // constituent groups in deck order
  void group_order();
  std::set<std::tuple<int, float, float>> reported_mismatches_;  // junction, quality flow, flow cards
  // The rows of the geometry tables (kGeometryLaws) as the DATA group gives them.
  struct TableRow {
    const Line* line;
    std::string_view code;
    float mile, value;
  };
  // Keyed by code name, rows in deck order. The transparent std::less<> allows a lookup with a
  // string_view without building a string.
  std::map<std::string, std::vector<TableRow>, std::less<>> geometry_;
  bool geometry_checked_ = false;
  // Opening card of the latest DATA group; a finding about missing geometry tables points here, as
  // there is no row to point at.
  const Line* data_opening_ = nullptr;
  void geometry(const Line& flow_opening);
  void geometry_law(const GeometryLaw& law, const Line& no_table);
  // Naming struct MileValues here declares it in the enclosing namespace. It is defined further
  // down, and must be complete before the body of geometry_table and the code that uses the
  // result.
  std::unique_ptr<struct MileValues> geometry_table(std::string_view code) const;
  const TableRow* blamed_row(const GeometryLaw& law, float x) const;
  void negative_geometry(const GeometryLaw& law, const std::set<const Line*>& reported);

  // The next line that is not a comment; nullptr at the end of the deck.
  const Line* next_card() {
    while (next_ < lines_.size()) {
      const Line& line = lines_[next_++];
      // Only '!' in column 1 makes a comment. A blank line is returned as a card, so the groups
      // get to see it.
      if (line.text.empty() || line.text[0] != '!') return &line;
    }
    return nullptr;
  }
  const Line* peek_card() {
    // Restoring next_ also gives back the comment lines that next_card skipped; the next call
    // skips them again.
    const std::size_t keep = next_;
    const Line* line = next_card();
    next_ = keep;
    return line;
  }
  const Line& last_line() {
    // Gives findings on a deck without lines a place to point at. It is static because a reference
    // to it is returned.
    static const Line empty{1, ""};
    return lines_.empty() ? empty : lines_.back();
  }

  bool network();
  void network_ranges(const Line& line, float down, float up, float fall, int sections);
  void groups();
  void after_halt();
  bool unknown_group(const Line& line, const std::string& code);

  void data_group(const Line& opening);
  void data_card(const Line& line, const DataCodeInfo* info, const std::string& code, float number, bool number_ok);
  void unknown_data_code(const Line& line, const std::string& code, float value);
  void data_lines(const Line& code_line, const DataCodeInfo* info, const std::string& code, int count, bool strict);
  void data_line(const Line& line, const DataCodeInfo* info);
  bool looks_like_data_line(const Line& line);
  bool is_code_card(const Line& line);

  void flow_group(const Line& opening);
  void quality_group(const Line& opening, const std::string& code);
  bool end_slip(const Line& line, const std::vector<DecodedField>& v, const char* group, const Line& opening);
  void match_flows(const std::string& code, const std::vector<QualityCard>& cards);
  std::string flow_lines(int j) const;
  // Valid only after the network card was accepted, as it uses the stored reach and section
  // length. Note that the upstream mile is passed before the downstream one.
  int junction(float mile) const {
    return model::junction_at_mile(n_junctions_, section_length_, mile, facts_.rm_upstream, facts_.rm_downstream);
  }
  // Junction 1 lies at the downstream end. With a downstream mile of 0 and sections of 2 miles,
  // junction 3 is at mile 0 + 2 * 2 = 4.
  float junction_mile(int j) const { return facts_.rm_downstream + static_cast<float>(j - 1) * section_length_; }
  void outside_reach(const Line& line, float mile, const std::string& what);
  void never_ends(const Line& opening, const std::string& group);
};

// The title only has to exist; its text is not looked at. network() gives false only when the deck
// has ended, so a bad network card does not keep the groups from being checked.
void DeckChecker::run() {
  const Line* title = next_card();
  if (title == nullptr) {
    findings_.error(last_line(), 1, 1, "the deck is empty: it needs a title, a network card, its groups and HALT");
    return;
  }
  if (!network()) return;
  groups();
}

// --- network card ---------------------------------------------------------------------

bool DeckChecker::network() {
  const Line* line = next_card();
  if (line == nullptr) {
    findings_.error(last_line(), 1, 1, "the deck ends after its title: the network card (river miles, sections) is missing");
    return false;
  }
  const auto v = decode(findings_, *line, model::kNetworkCardLayout,
                        {"downstream river mile", "upstream river mile", "fall line river mile", "number of sections"});
  // Returns true although no network is stored: decode has reported the field, and the groups can
  // still be checked for everything that needs no river miles. Those checks test facts_.network_ok
  // themselves.
  if (!v[0].ok || !v[1].ok || !v[2].ok || !v[3].ok) return true;
  network_ranges(*line, v[0].real, v[1].real, v[2].real, v[3].integer);
  return true;
}

// Reports a bad section count and reversed miles independently, so that one card can give both
// findings, and stores the network only when neither applies.
void DeckChecker::network_ranges(const Line& line, float down, float up, float fall, int sections) {
  const std::string count = std::to_string(sections);
  const LayoutField& count_at = field_at(CardKind::network, CardField::sections);
  // One below the capacity because n sections have n + 1 junctions, and the junctions must fit
  // too.
  if (sections > model::kCapacity - 1) {
    findings_.error(line, count_at,
                    "more than 999 sections (" + count + "): the run stops (NUMBER OF SECTIONS EXCEEDS MAXIMUM "
                    "DIMENSION); is the count in the wrong columns? it belongs right-aligned in " +
                        field_range(count_at));
  } else if (sections < 1) {
    findings_.error(line, count_at,
                    "the number of sections is " + count + ": the run stops (INVALID NETWORK); write the count in " +
                        field_range(count_at));
  }
  // Written as a negation so that equal miles are caught as well, which would give a section
  // length of 0; a NaN would also fail the comparison.
  if (!(up > down)) {
    const LayoutField& down_at = field_at(CardKind::network, CardField::downstream_mile);
    const LayoutField& up_at = field_at(CardKind::network, CardField::upstream_mile);
    // Marks both fields at once, from the first column of the downstream mile to the last of the
    // upstream one. This relies on the downstream field standing to the left.
    findings_.error(line, down_at.first, up_at.last() - down_at.first + 1,
                    "the upstream river mile (" + significant_text(up) + ", " + field_range(up_at) +
                        ") is not above the downstream one (" + significant_text(down) + ", " + field_range(down_at) +
                        "): the run stops (INVALID NETWORK)");
  }
  // Repeats the conditions reported above. Past this point sections is at least 1, so the division
  // below cannot be by 0, and the miles rise upstream.
  if (sections < 1 || sections > model::kCapacity - 1 || !(up > down)) return;
  facts_.network_ok = true;
  facts_.rm_downstream = down;
  facts_.rm_upstream = up;
  fall_line_ = fall;
  // For example 10 sections between miles 0 and 50 give 11 junctions, 5 miles apart, and 10
  // channels between them.
  n_junctions_ = sections + 1;
  section_length_ = (up - down) / static_cast<float>(sections);
  // One element more than there are junctions, because numbering starts at 1 and element 0 stays
  // unused.
  point_inflow_.assign(static_cast<std::size_t>(n_junctions_) + 1, 0.0f);
  // A fall line exactly at either end of the reach is accepted. The network is already stored, so
  // this is a warning and nothing later depends on it.
  if (fall < down || fall > up) {
    findings_.warning(line, field_at(CardKind::network, CardField::fall_line_mile),
                      "the fall line (mile " + significant_text(fall) + ") is outside the reach (" +
                          significant_text(down) + " to " + significant_text(up) + "): the run " +
                          (fall < down ? "drops the tidal velocity (VELO) of every channel"
                                       : "keeps the tidal velocity (VELO) of every channel, up to the upstream end"));
  }
}

// --- groups ---------------------------------------------------------------------------

void DeckChecker::groups() {
  for (;;) {
    const Line* line = next_card();
    if (line == nullptr) {
      // Leaves quietly, since never_ends has already put an error at the group's opening card.
      if (ended_inside_group_) return;  // already told at the group that never ends
      findings_.error(last_line(), 1, 1, "the deck ends without HALT: the run stops at its end with UNEXPECTED END OF "
                                         "INPUT FILE; add a line HALT after the last group");
      return;
    }
    // columns pads with blanks, so the code is four characters long even on a short line: DO
    // arrives as "DO" and two blanks. Hence the trim where the code is stored or shown.
    const std::string code = columns(line->text, 1, 4);
    if (code == "HALT") {
      // A group with a misspelt end leaves warnings hushed. They must be back on before
      // group_order and after_halt, which report by warnings.
      findings_.hush_warnings(false);
      group_order();
      after_halt();
      return;
    }
    // The hush set inside one group ends here, before the next one is read; otherwise a single
    // missing STOP would silence the rest of the deck.
    findings_.hush_warnings(false);
    if (code == "DATA") {
      data_group(*line);
    } else if (code == "FLOW") {
      // Set before the cards are read, so a FLOW group that turns out to have no end still counts
      // as given.
      facts_.has_flow = true;
      flow_group(*line);
    } else if (const int flag = model::constituent_flag(code); flag > 0) {
      facts_.modelled.insert(flag);
      // Stored trimmed because group_order compares it with the short names in kGroupOrder, such
      // as "DO".
      groups_.push_back({line, trim(code)});
      quality_group(*line, trim(code));
    } else if (!unknown_group(*line, code)) {
      return;
    }
  }
}

// Reports a group code the run does not know; true when the check reads on.
bool DeckChecker::unknown_group(const Line& line, const std::string& code) {
  const std::string near = nearest(code, model::group_code_names());
  if (trim(code).empty()) {
    // Skips just this one line and reads on with the next as a group code. Searching for a STOP,
    // as below for a misspelt code, would swallow the following group.
    findings_.error(line, 1, 4, "a blank line where a group code (DATA, FLOW, a constituent or HALT) is expected: the "
                                "run stops (PARAMETER ... IS NOT VALID); remove the line or make it a comment with !");
    return true;
  }
  findings_.error(line, 1, 4,
                  "the group code " + quoted(trim(code)) + " is not known: the run stops (PARAMETER ... IS NOT VALID)" +
                      (near.empty() ? std::string("; group codes are DATA, FLOW, a constituent or HALT")
                                    : "; did you mean " + near + "?"));
  // Holds only when HALT is the single near name; a list such as "A or B" does not compare equal.
  // The card is then treated as the end of the groups, and the line after it as the one that names
  // the measured-data file.
  if (near == "HALT") {
    after_halt();
    return false;
  }
  // Read on behind the unknown group's cards.
  while (const Line* card = next_card()) {
    if (columns(card->text, 1, 4) == "STOP") return true;
  }
  // No STOP was left in the deck. Returning false ends groups() without a further finding about
  // the missing HALT.
  return false;
}

// A group that uses what another computes, given before it: the run takes zeros instead.
struct Needs {
  std::string_view group;
  std::string_view before;
  // Continues the words "the run" in the warning of group_order, so it has to begin with a verb,
  // as in "leaves out ...".
  std::string_view without;
};
constexpr Needs kGroupOrder[] = {
    {"DO", "SALI", "computes the oxygen saturation without salinity"},
    {"DO", "CBOD", "leaves out the oxygen demand of CBOD"},
    {"DO", "NBOD", "leaves out the oxygen demand of NBOD"},
    {"DO", "NH3", "leaves out the oxygen demand of ammonia"},
    {"NO3", "NH3", "makes no nitrate from the decay of ammonia"},
    {"NO3", "NBOD", "makes no nitrate from the decay of NBOD"},
};

void DeckChecker::group_order() {
  for (std::size_t k = 0; k < groups_.size(); ++k) {
    for (const Needs& n : kGroupOrder) {
      if (groups_[k].second != n.group) continue;
      bool earlier = false;
      const Line* later = nullptr;
      for (std::size_t i = 0; i < groups_.size(); ++i) {
        if (groups_[i].second != n.before) continue;
        if (i < k) earlier = true;
        // Keeps the first of several later groups, whose line number the message gives.
        if (i > k && later == nullptr) later = groups_[i].first;
      }
      if (earlier || later == nullptr) continue;
      findings_.warning(*groups_[k].first, 1, static_cast<int>(n.group.size()),
                        "the " + std::string(n.group) + " group comes before the " + std::string(n.before) +
                            " group (line " + std::to_string(later->number) + "): the run " + std::string(n.without) +
                            "; give the " + std::string(n.before) + " group first");
    }
  }
}

void DeckChecker::after_halt() {
  if (next_ >= lines_.size()) return;
  // Takes the very next line instead of calling next_card, so a line that starts with '!' counts
  // as the file name here too.
  const Line& line = lines_[next_];
  // As the model's graphs open it: columns 1-30, trailing blanks removed (a leading blank stays).
  facts_.measured_name = std::string(records::trimmed(columns(line.text, 1, 30)));
  facts_.measured_line = line.number;
  // With columns 1-30 blank there is no file, and text further right is not reported. The line
  // number has been stored all the same.
  if (facts_.measured_name.empty()) return;
  // The length test has to come first: substr(30) throws std::out_of_range on a line shorter than
  // 30 characters.
  const std::string rest = line.text.size() > 30 ? trim(line.text.substr(30)) : "";
  if (!rest.empty()) {
    findings_.warning(line, 31, static_cast<int>(line.text.size()) - 30,
                      "the measured-data file is named in columns 1-30 only: the run opens " +
                          quoted(facts_.measured_name) + " and ignores the rest");
  }
}

void DeckChecker::never_ends(const Line& opening, const std::string& group) {
  ended_inside_group_ = true;
  // Points at the opening card, which names the group at fault, and not at the end of the deck
  // where the gap is noticed.
  findings_.error(opening, 1, 4,
                  "the " + group + " group that starts here has no STOP card: the run reaches the end of the deck "
                  "inside it (UNEXPECTED END OF INPUT FILE)");
}

void DeckChecker::outside_reach(const Line& line, float mile, const std::string& what) {
  // Both ends belong to the reach. Without an accepted network there is no reach to compare with
  // and junction() would have nothing to work on, so nothing is reported.
  if (!facts_.network_ok || (mile >= facts_.rm_downstream && mile <= facts_.rm_upstream)) return;
  const int j = junction(mile);
  findings_.warning(line, field_at(CardKind::flow, CardField::mile),
                    "river mile " + significant_text(mile) + " is outside the reach (" +
                        significant_text(facts_.rm_downstream) + " to " + significant_text(facts_.rm_upstream) +
                        "): the run " + what + " junction " + std::to_string(j) + " (mile " +
                        significant_text(junction_mile(j)) + ")");
}


// --- DATA group -------------------------------------------------------------------------

// What the number field of a code card holds, for messages.
std::string_view number_name(const DataCodeInfo* info) {
  // An unknown code has no info and falls through to "count", in line with unknown_data_code,
  // which tries its number as a count of data lines.
  if (info != nullptr && info->kind == DataCodeKind::equation) return "equation";
  if (info != nullptr && info->kind == DataCodeKind::minimum_kl) return "value";
  return "count";
}

// A group-code line: DATA, FLOW, HALT or a constituent in columns 1-4 and nothing else.
bool is_group_line(const Line& line) {
  // The rest of the card must be blank. That keeps a longer unknown code apart from a group code:
  // SALIX has an X in column 5, so it is not taken for SALI.
  const std::string code = columns(line.text, 1, 4);
  const bool group = model::constituent_flag(code) > 0 || code == "FLOW" || code == "HALT" || code == "DATA";
  return group && trim(columns(line.text, 5, kCardColumns)).empty();
}

bool DeckChecker::is_code_card(const Line& line) {
  // Every code starts with a letter; a data line with blanks or its sequence number.
  if (line.text.empty() || !std::isalpha(static_cast<unsigned char>(line.text[0]))) return false;
  DataCodeInfo info;
  // Looser than is_group_line, as the columns after a group code may hold something. Here info is
  // only an output the lookup needs; the answer is whether the code was found.
  return model::find_data_code(columns(line.text, 1, 8), info) || model::constituent_flag(columns(line.text, 1, 4)) > 0 ||
         columns(line.text, 1, 4) == "FLOW" || columns(line.text, 1, 4) == "HALT" || columns(line.text, 1, 4) == "DATA";
}

// A line the reader would take as a data line without complaint: not a code, a sequence
// number or blanks in columns 1-5, and a river mile or value.
bool DeckChecker::looks_like_data_line(const Line& line) {
  if (is_code_card(line)) return false;
  // Padded to the full card width, so the substr calls below stay within the string however short
  // the line is.
  const std::string card = columns(line.text, 1, kCardColumns);
  std::int32_t sequence = 0;
  float mile = 0, value = 0;
  if (!records::parse_integer(card.substr(0, 5), sequence)) return false;
  // Zero-based positions: 10 and 20 are columns 11-20 and 21-30, the river mile and the value.
  if (!records::parse_real(card.substr(10, 10), 0, 0, mile) || !records::parse_real(card.substr(20, 10), 0, 0, value))
    return false;
  // At least one of the two must be filled in, so that a blank line is not counted as a surplus
  // data line.
  return card.substr(10, 20).find_first_not_of(' ') != std::string::npos;
}

void DeckChecker::data_group(const Line& opening) {
  // Overwritten by each further DATA group, so the latest one before FLOW is kept.
  data_opening_ = &opening;
  for (;;) {
    const Line* line = next_card();
    if (line == nullptr) {
      never_ends(opening, "DATA");
      return;
    }
    const std::string code = columns(line->text, 1, 8);
    DataCodeInfo info;
    const bool known = model::find_data_code(code, info);
    if (known && info.kind == DataCodeKind::stop) return;
    // The data codes are looked up first, so a name that is also a data code is not mistaken for
    // the start of a group.
    if (!known && is_group_line(*line)) {
      findings_.error(*line, 1, 4, "the group code " + trim(code) + " inside the DATA group (line " +
                                       std::to_string(opening.number) + "): a STOP card is missing before it; the run "
                                       "stops (DATA CODE " + trim(code) + " ... DOES NOT EXIST)");
      // next_card left next_ one past this line, so one step back makes groups() read it again,
      // this time as a group code. Without it the whole group would be skipped.
      --next_;  // the check reads on with this line as the group code it is
      return;
    }
    const auto v = decode(findings_, *line, model::kDataCodeLayout, {"code", number_name(known ? &info : nullptr)});
    data_card(*line, known ? &info : nullptr, code, v[1].real, v[1].ok);
  }
}

void DeckChecker::data_card(const Line& line, const DataCodeInfo* info, const std::string& code, float number_in,
                            bool number_ok) {
  // An unreadable number counts as 0, so that no branch below works with a half-read value; the
  // branches that report on the number test number_ok as well.
  const float value = number_ok ? number_in : 0.0f;
  if (info == nullptr) {
    unknown_data_code(line, code, number_ok ? value : 0.0f);
    return;
  }
  const std::string name(info->name);
  geometry_.erase(name);  // a card given again replaces its table, as in the run
  // Cleared for the same reason: the temperatures passed on in the facts must be those of the last
  // TEMP card, not a mixture of both tables.
  if (name == "TEMP") facts_.temperatures.clear();
  if (info->kind == DataCodeKind::equation) {
    // The range test comes before the cast because converting a float that does not fit an int is
    // undefined. A value outside it is looked up as -1. Inside, the cast cuts off decimals: 3.7
    // becomes 3, and if equation 3 exists the card gets the warning below instead of the error.
    const int n = value >= -1000.0f && value <= 1000.0f ? static_cast<int>(value) : -1;
    if (number_ok && model::find_reaeration_equation(n) == nullptr) {
      findings_.error(line, field_at(CardKind::data_code, CardField::number),
                      "reaeration equation " + significant_text(value) +
                          " does not exist: the run stops (INVALID "
                          "REAERATION EQUATION SELECTED); the equations are " +
                          equation_numbers());
    } else if (number_ok && static_cast<float>(n) != value) {
      findings_.warning(line, field_at(CardKind::data_code, CardField::number),
                        "the equation number " + significant_text(value) + " is not whole: the run uses equation " +
                            std::to_string(n));
    }
    // An equation card has no data lines, so data_lines is not called; the next line is read as a
    // code card.
    return;
  }
  if (info->kind == DataCodeKind::minimum_kl) {
    if (number_ok && value < 0.0f)
      findings_.warning(line, field_at(CardKind::data_code, CardField::number),
                        "a negative MINI-KL (" + significant_text(value) +
                            " ft/day): the run floors the computed "
                            "reaeration rates with it, which is no floor at all");
    return;
  }
  if (!number_ok) {
    // How many lines were meant is unknown, so a count of 0 leaves it to data_lines to take
    // whatever looks like a data line. strict is off because decode has already reported the
    // field.
    data_lines(line, info, code, 0, false);
    return;
  }
  // Reached by codes with a readable count, even one refused just below. Equation and MINI-KL
  // cards have returned before this.
  facts_.data_codes.insert(name);
  // The comparison is with one more than the limit because decimals are cut off: with a limit of
  // 1000, a count of 1000.5 becomes 1000 and passes, while 1001 is refused.
  if (value >= model::kMaxDataLines + 1.0f) {
    findings_.error(line, field_at(CardKind::data_code, CardField::number),
                    name + " announces " + significant_text(value) +
                        " data lines: the run refuses more than 1000 "
                        "(HAS MORE THAN 1000 DATA LINES)");
    data_lines(line, info, code, 0, false);
    return;
  }
  // Anything below 1, including 0.9 and negative numbers, gives 0. The cast is in range, as values
  // of more than the limit have been dealt with above.
  const int count = value >= 1.0f ? static_cast<int>(value) : 0;
  if (static_cast<float>(count) != value && value >= 1.0f) {
    findings_.warning(line, field_at(CardKind::data_code, CardField::number),
                      "the count " + significant_text(value) + " is not a whole number: the run reads " +
                          std::to_string(count) + " data lines and takes the next line as a code card");
  }
  // Only the table kind must have data lines; for other kinds a count of 0 passes without a
  // finding.
  if (count < 1 && info->kind == DataCodeKind::table) {
    findings_.error(line, field_at(CardKind::data_code, CardField::number),
                    name + " announces no data lines (count " + significant_text(value) +
                        "): the run stops (HAS NO DATA LINES); write the number of data lines in " +
                        field_range(field_at(CardKind::data_code, CardField::number)));
    data_lines(line, info, code, 0, false);
    return;
  }
  data_lines(line, info, code, count, true);
}

void DeckChecker::unknown_data_code(const Line& line, const std::string& code, float value) {
  const std::string near = nearest(code, model::data_code_names());
  // A blank code trims to nothing, and the finding still has to mark at least one column.
  findings_.error(line, 1, std::max(1, static_cast<int>(trim(code).size())),
                  "the data code " + quoted(trim(code)) + " is not known: the run stops (DATA CODE ... DOES NOT "
                  "EXIST)" + (near.empty() ? std::string() : "; did you mean " + near + "?"));
  // Read on as the one nearest code would be read: a value code has no data lines.
  DataCodeInfo guess;
  // nearest returns a list when several names are near, and its commas or " or " give that away.
  // Only a single suggestion is clear enough to decide how the following lines are read.
  const bool one = !near.empty() && near.find(',') == std::string::npos && near.find(" or ") == std::string::npos;
  if (one && model::find_data_code(near, guess) &&
      (guess.kind == DataCodeKind::equation || guess.kind == DataCodeKind::minimum_kl))
    return;
  // Without info the lines are checked for their layout only, not for their values. A number
  // outside 1 up to 1001 becomes 0 before any cast, and strict is off because the code itself has
  // been reported.
  data_lines(line, nullptr, code, value >= 1.0f && value < 1001.0f ? static_cast<int>(value) : 0, false);
}

// Reads the announced data lines, stopping early at a line that is plainly a code card, and
// then takes the data lines that follow beyond the count. `strict`: the count is reported
// when it does not match.
void DeckChecker::data_lines(const Line& code_line, const DataCodeInfo* info, const std::string& code, int count,
                             bool strict) {
  const std::string name = info != nullptr ? std::string(info->name) : trim(code);
  int read = 0;
  for (; read < count; ++read) {
    // Only peeks, so that a code card found too early stays in place for data_group to read as the
    // next card.
    const Line* line = peek_card();
    if (line == nullptr) return;  // the group's end is reported by the group
    if (is_code_card(*line)) {
      if (strict) {
        findings_.error(code_line, field_at(CardKind::data_code, CardField::number),
                        name + " announces " + std::to_string(count) + " data lines but " + std::to_string(read) +
                            " follow: the run reads line " + std::to_string(line->number) + " (" +
                            trim(columns(line->text, 1, 8)) + ") as a data line and stops there with FORMAT ERROR");
      }
      // The lines after a short table are not searched for extras: the next line is a code card,
      // which could not be one.
      return;
    }
    next_card();
    data_line(*line, info);
  }
  int extra = 0;
  int first_extra = 0;
  while (const Line* line = peek_card()) {
    // Ends at the first line that does not clearly pass as data, which is left for data_group.
    // After a misspelt code the check thus gets back in step at the next code card.
    if (!looks_like_data_line(*line)) break;
    if (extra == 0) first_extra = line->number;
    ++extra;
    next_card();
    // Surplus lines are checked like announced ones and also feed the temperature and geometry
    // tables, so the later checks see the table as it was meant.
    data_line(*line, info);
  }
  // With 10 announced and 12 present, read ran to 10 and extra is 2, so the message says to write
  // 12. When strict is off the card already has its finding and the count used here was a stand-by
  // value.
  if (extra > 0 && strict) {
    findings_.error(code_line, field_at(CardKind::data_code, CardField::number),
                    name + " announces " + std::to_string(count) + " data lines but " + std::to_string(count + extra) +
                        " follow: the run reads line " + std::to_string(first_extra) +
                        " as a data code card and stops; write " + std::to_string(count + extra) + " in " +
                        field_range(field_at(CardKind::data_code, CardField::number)));
  }
}

void DeckChecker::data_line(const Line& line, const DataCodeInfo* info) {
  const bool two_values = info != nullptr && info->name == "NONPFLOW";
  const auto v = decode(findings_, line, model::kDataLineLayout,
                        {"sequence number", "river mile", two_values ? "inflow" : "value", two_values ? "outflow" : "second value"});
  // The columns between the sequence number and the river mile, which no field reads.
  const int gap_first = field_at(CardKind::data_line, CardField::sequence).last() + 1;
  const int gap_last = field_at(CardKind::data_line, CardField::mile).first - 1;
  const std::string skipped = columns(line.text, gap_first, gap_last);
  if (trim(skipped).size() > 0 && skipped.find_first_not_of(' ') != std::string::npos) {
    // An offset within the gap. If the gap is columns 6-10 and the text begins in column 8, first
    // is 2, and the finding starts at 6 + 2 = 8 and covers 10 - 6 + 1 - 2 = 3 columns.
    const auto first = static_cast<int>(skipped.find_first_not_of(' '));
    findings_.warning(line, gap_first + first, gap_last - gap_first + 1 - first,
                      "columns " + std::to_string(gap_first) + "-" + std::to_string(gap_last) +
                          " of a data line are not read: the run ignores " + quoted(trim(skipped)));
  }
  // What follows depends on the code, so lines under an unknown one are done after the layout
  // checks.
  if (info == nullptr) return;
  const LayoutField& second_at = field_at(CardKind::data_line, CardField::second_value);
  if (!two_values && v[3].ok && !v[3].blank && v[3].real != 0.0f) {
    findings_.warning(line, second_at,
                      "a second value in " + field_range(second_at) + ": only NONPFLOW reads it, the run ignores " +
                          quoted(trim(v[3].text)) + " on a " + std::string(info->name) + " line");
  }
  if (info->name == "TEMP" && v[1].ok && v[2].ok) facts_.temperatures.emplace_back(v[1].real, v[2].real);
  for (const GeometryLaw& law : kGeometryLaws) {
    if ((info->name == law.coefficient || info->name == law.constant) && v[1].ok && v[2].ok) {
      // The code is taken from the law and not from info, so the string_view in the row refers to
      // text with static storage and stays valid after the caller's DataCodeInfo is gone.
      geometry_[std::string(info->name)].push_back({&line, info->name == law.coefficient ? law.coefficient : law.constant,
                                                    v[1].real, v[2].real});
    }
  }
  // Field 2 is the value that each code reads; field 3 is judged only for NONPFLOW, where it is
  // the outflow.
  for (int k = 2; k <= (two_values ? 3 : 2); ++k) {
    const DecodedField& x = v[static_cast<std::size_t>(k)];
    if (!x.ok) continue;
    const LayoutField& column = k == 2 ? field_at(CardKind::data_line, CardField::value) : second_at;
    if (is_nonpoint_load(info->name) && x.real < 0.0f) {
      findings_.warning(line, column,
                        "a negative nonpoint load (" + significant_text(x.real) +
                            " lb/day/mile): the run adds nothing for it (negative loads are not removed)");
      continue;
    }
    for (const Range& r : kRanges) {
      if (r.code != info->name) continue;
      const bool low = x.real < r.low;
      // TEMP 50 is above 45 and is reported with "-2 to 45"; VELO has no upper limit, so only a
      // negative value is reported, with "at least 0".
      const bool high = r.high > r.low && x.real > r.high;
      if (!low && !high) continue;
      std::string limits = r.high > r.low ? significant_text(r.low) + " to " + significant_text(r.high)
                                          : "at least " + significant_text(r.low);
      findings_.warning(line, column,
                        std::string(info->name) + " value " + significant_text(x.real) +
                            " is outside the physical range of " + std::string(r.what) + " (" + limits +
                            "): " + std::string(r.effect));
    }
  }
}

// --- FLOW and constituent groups --------------------------------------------------------

// The first word of a card, as typed (up to the first blank within columns 1-10).
std::string first_word(const std::string& text) {
  const std::string head = columns(text, 1, 10);
  const auto end = head.find(' ');
  // A card that begins with a blank gives an empty word, which callers take as no label. Without a
  // blank, end is npos and all ten columns are returned.
  return head.substr(0, end);
}

// Starts at 1 because field 0 is the label. A card with any number on it is a real card and not a
// failed STOP.
bool numbers_blank(const std::vector<DecodedField>& v) {
  for (std::size_t k = 1; k < v.size(); ++k)
    if (!v[k].blank) return false;
  return true;
}

// A label one slip from STOP, or stop in lower case, on a card with no numbers: the group
// does not end here. Says where the run does end it.
bool DeckChecker::end_slip(const Line& line, const std::vector<DecodedField>& v, const char* group,
                           const Line& opening) {
  const std::string word = first_word(line.text);
  if (word.empty() || !numbers_blank(v)) return false;
  const bool lower = upper(word) == "STOP";
  // One slip can add at most one letter, so a longer word is ruled out before counting. STPO
  // passes, since two swapped neighbours are one slip. STOP itself does not get here, as the
  // callers end the group on it.
  if (!lower && (word.size() > 5 || slips(upper(word), "STOP") != 1)) return false;
  std::string where = "the end of the deck";
  // Searches from the line after this card for an exact STOP in columns 1-4, the place where the
  // run really leaves the group.
  for (std::size_t k = next_; k < lines_.size(); ++k) {
    if (columns(lines_[k].text, 1, 4) == "STOP") {
      where = "the STOP at line " + std::to_string(lines_[k].number);
      break;
    }
  }
  findings_.warning(line, 1, static_cast<int>(word.size()),
                    quoted(word) + (lower ? " is STOP in lower case" : " is one slip from STOP") + ": the run does not end the " +
                        group + " group (line " + std::to_string(opening.number) + ") here but reads every line up to " +
                        where + " as a card of it");
  return true;
}

// What the run does at channel i ("" for the message that names no channel).
std::string geometry_effect(const GeometryLaw& law, const std::string& channel) {
  std::string text(law.stop);
  // For channel 7 the depth text becomes "stops (ZERO DEPTH IN JUNCTION 7)"; with an empty channel
  // the '#' simply goes away.
  text.replace(text.find('#'), 1, channel.empty() ? "" : " " + channel);
  return text;
}

// The channels' geometry as the FLOW group computes it from the DATA tables read so far, at
// the channel miles; a row is blamed when its value is 0 or below at the channel's mile.
void DeckChecker::geometry(const Line& flow_opening) {
  // Fewer than two junctions means that no network was accepted, so there are no channels to
  // judge. Later FLOW groups do not repeat the check.
  if (geometry_checked_ || n_junctions_ < 2) return;
  geometry_checked_ = true;
  for (const GeometryLaw& law : kGeometryLaws) geometry_law(law, data_opening_ != nullptr ? *data_opening_ : flow_opening);
}

// A geometry table as the run interpolates it: sorted by mile, linear between rows, the end
// values beyond the ends; a code without a table is 0 everywhere.
struct MileValues {
  // Filled from index 1, with n as the last one used; index 0 is left alone.
  model::RealArray mile{}, value{};
  int n = 0;
  float at(float x) const { return n == 0 ? 0.0f : model::table_value(mile, value, x, n); }
};

std::unique_ptr<MileValues> DeckChecker::geometry_table(std::string_view code) const {
  auto table = std::make_unique<MileValues>();
  const auto it = geometry_.find(code);
  if (it == geometry_.end()) return table;
  std::vector<TableRow> rows = it->second;
  // Sorts a copy, so geometry_ keeps its deck order. The sort is stable so that rows at the same
  // mile stay in the order they were given.
  std::stable_sort(rows.begin(), rows.end(), [](const TableRow& a, const TableRow& b) { return a.mile < b.mile; });
  // Rows beyond the capacity of the array, counted after sorting, are left out of the
  // interpolation.
  table->n = std::min<int>(static_cast<int>(rows.size()), model::RealArray::capacity());
  for (int k = 1; k <= table->n; ++k) {
    table->mile[k] = rows[static_cast<std::size_t>(k - 1)].mile;
    table->value[k] = rows[static_cast<std::size_t>(k - 1)].value;
  }
  return table;
}

// The row to blame for mile x: of the constant's rows (else the coefficient's) 0 or below, the nearest.
const DeckChecker::TableRow* DeckChecker::blamed_row(const GeometryLaw& law, float x) const {
  // The coefficient's rows are tried only when the constant has none at 0 or below. With such rows
  // at miles 10 and 14 and x = 11, the row at 10 is chosen, 1 mile away against 3; at equal
  // distance the earlier row in the deck stays. Null means neither code has such a row, as when
  // both tables are missing.
  for (std::string_view code : {law.constant, law.coefficient}) {
    const auto it = geometry_.find(code);
    if (it == geometry_.end()) continue;
    const TableRow* best = nullptr;
    for (const TableRow& r : it->second) {
      if (r.value <= 0.0f && (best == nullptr || std::fabs(r.mile - x) < std::fabs(best->mile - x))) best = &r;
    }
    if (best != nullptr) return best;
  }
  return nullptr;
}

void DeckChecker::geometry_law(const GeometryLaw& law, const Line& no_table) {
  const auto coefficient = geometry_table(law.coefficient), constant = geometry_table(law.constant);
  const std::string quantity(law.quantity);
  std::set<const Line*> reported;
  // Channels lie between neighbouring junctions, so there is one less than there are junctions.
  for (int i = 1; i < n_junctions_; ++i) {
    // The middle of the channel. With a downstream mile of 0 and sections of 2 miles, channel 1 is
    // judged at mile 1 and channel 3 at mile 5.
    const float x = facts_.rm_downstream + section_length_ / 2.0f + static_cast<float>(i - 1) * section_length_;
    // One positive term is enough to pass here. A negative other term is left to
    // negative_geometry, because the result then depends on the flow.
    if (coefficient->at(x) > 0.0f || constant->at(x) > 0.0f) continue;
    const TableRow* row = blamed_row(law, x);
    const Line& line = row != nullptr ? *row->line : no_table;
    // One bad row can spoil many channels in a row. It is reported once, with the first channel
    // counted from downstream; the set is keyed by line, so the card that stands in for missing
    // tables is also marked once.
    if (!reported.insert(&line).second) continue;
    const std::string where = "channel " + std::to_string(i) + " (mile " + significant_text(x) + ")";
    const std::string effect = ": the run " + geometry_effect(law, std::to_string(i)) + "; give a " + quantity + " above 0";
    const Severity severity = law.stops ? Severity::error : Severity::warning;
    if (row == nullptr) {
      findings_.add(severity, line, 1, 4,
                    "no " + std::string(law.constant) + " or " + std::string(law.coefficient) +
                        " table comes before the FLOW group, so " + where + " has a " + quantity + " of 0" + effect);
      continue;
    }
    const LayoutField& column = field_at(CardKind::data_line, CardField::value);
    findings_.add(severity, line, column.first, column.width,
                  std::string(row->code) + " value " + significant_text(row->value) + " leaves " + where + " with a " +
                      quantity + " of 0 or less whatever the flow (" + std::string(law.coefficient) + " and " +
                      std::string(law.constant) + " are both 0 or below there)" + effect);
  }
  // Runs after the loop because it needs the finished set to leave out rows that already have a
  // finding.
  negative_geometry(law, reported);
}

// A negative value that the other term may make up for at the channel's flow.
void DeckChecker::negative_geometry(const GeometryLaw& law, const std::set<const Line*>& reported) {
  for (std::string_view code : {law.coefficient, law.constant}) {
    const auto it = geometry_.find(code);
    if (it == geometry_.end()) continue;
    for (const TableRow& r : it->second) {
      // A value of 0 is fine here. A negative one may be too: with DEPTH F at -2, a flow term of 5
      // still leaves a depth of 3, but a flow term of 1 gives -1. That is why this is a warning.
      if (r.value >= 0.0f || reported.count(r.line) != 0) continue;
      findings_.warning(*r.line, field_at(CardKind::data_line, CardField::value),
                        std::string(code) + " value " + significant_text(r.value) + " is outside the physical range of " +
                            std::string(law.what) + " (at least 0): the run uses it as given and " +
                            geometry_effect(law, "") + " where the " + std::string(law.quantity) + " comes out 0 or less");
    }
  }
}

void DeckChecker::flow_group(const Line& opening) {
  // Done before any flow card is read, so only tables from DATA groups above this one are taken
  // into account.
  geometry(opening);
  bool ended_warning = false;
  for (;;) {
    const Line* line = next_card();
    if (line == nullptr) {
      never_ends(opening, "FLOW");
      return;
    }
    if (columns(line->text, 1, 4) == model::kEndLabel) return;
    const auto v = decode(findings_, *line, model::kFlowCardLayout, {"label", "river mile", "inflow", "outflow"});
    if (!ended_warning && end_slip(*line, v, "FLOW", opening)) {
      ended_warning = true;
      // The cards after a missed end belong to other groups. Errors still come through, and
      // groups() lifts the hush once this group is left.
      findings_.hush_warnings(true);
      continue;
    }
    const std::string label = columns(line->text, 1, 4);
    // Only a card without numbers is suspected, because a label may happen to be spelt like a
    // group code on a genuine flow card.
    if (!ended_warning && numbers_blank(v) && (model::constituent_flag(label) > 0 || label == "HALT" || label == "DATA")) {
      findings_.warning(*line, 1, 4, "the group code " + quoted(trim(label)) + " is read as a flow card: the FLOW group "
                                     "(line " + std::to_string(opening.number) + ") has not ended; a STOP card is missing");
      ended_warning = true;
      // Unlike after end_slip there is no skip: the card goes on through the loop and is entered
      // as a flow card, as the run does. Hushing first keeps outside_reach from adding a warning
      // about its blank mile.
      findings_.hush_warnings(true);
    }
    if (!v[1].ok || !v[2].ok || !v[3].ok || !facts_.network_ok) continue;
    outside_reach(*line, v[1].real, "adds this flow to");
    const LayoutField& outflow_at = field_at(CardKind::flow, CardField::outflow);
    for (int k = 2; k <= 3; ++k) {
      if (v[static_cast<std::size_t>(k)].real < 0.0f) {
        findings_.warning(*line, k == 2 ? field_at(CardKind::flow, CardField::inflow) : outflow_at,
                          std::string(k == 2 ? "a negative inflow" : "a negative outflow") + " (" +
                              significant_text(v[static_cast<std::size_t>(k)].real) + " cfs): the run " +
                              (k == 2 ? "takes it out of the river" : "adds it to the river") +
                              "; give diversions as outflows in " + field_range(outflow_at));
      }
    }
    const int j = junction(v[1].real);
    // Only the inflow is summed, because match_flows compares the quality cards with inflows.
    // Several cards at one junction add up, whatever their exact miles.
    point_inflow_[static_cast<std::size_t>(j)] += v[2].real;
    flow_cards_.push_back({line->number, label, v[1].real, j});
  }
}

void DeckChecker::quality_group(const Line& opening, const std::string& code) {
  const bool salinity = code == "SALI";
  bool ended_warning = false;
  std::vector<QualityCard> cards;
  for (;;) {
    const Line* line = next_card();
    if (line == nullptr) {
      never_ends(opening, code);
      // Leaves without match_flows: the cards collected up to the end of the deck include those of
      // other groups and would give false mismatches.
      return;
    }
    const std::string label = columns(line->text, 1, 4);
    if (label == model::kEndLabel) break;
    // Skipped before decode, so whatever stands on an ignored card gives no finding.
    if (label == model::kIgnoredLabel) continue;
    const auto v = decode(findings_, *line, model::kQualityCardLayout,
                          {"label", "river mile", "flow", "concentration", "fixed concentration"});
    if (!ended_warning && end_slip(*line, v, code.c_str(), opening)) {
      ended_warning = true;
      findings_.hush_warnings(true);
      continue;
    }
    bool ok = true;
    for (const DecodedField& x : v) ok = ok && x.ok;
    const bool fixed = label == model::kFixedLabel;
    const std::string word = first_word(line->text);
    bool slip = false;
    for (std::string_view target : {model::kFixedLabel, model::kIgnoredLabel}) {
      if (label == target || word.empty()) continue;
      // Compares the first four letters, so "fixed" counts as FIXE in lower case. The exact label
      // FIXED does not come this far, because its columns 1-4 already equal the target.
      const bool lower = upper(word.substr(0, 4)) == target;
      if (!lower && (word.size() > 5 || slips(upper(word), target) != 1)) continue;
      // Remembered so that the warning about the unread fixed-concentration columns is not added;
      // the misspelt label explains them.
      slip = true;
      const bool as_fixed = target == model::kFixedLabel;
      findings_.warning(*line, 1, static_cast<int>(word.size()),
                        quoted(word) + (lower ? " is " + std::string(target) + " in lower case"
                                              : " is one slip from " + std::string(target)) +
                            ": labels are compared exactly, so the run takes this card as a load card" +
                            (as_fixed ? " and fixes no junction here" : " instead of ignoring it"));
    }
    // A card with an unreadable field would bring made-up numbers into the sums, and without a
    // network there is no junction to put it at.
    if (!ok || !facts_.network_ok) continue;
    const float mile = v[1].real, flow = v[2].real, conc = v[3].real, fixed_value = v[4].real;
    const int j = junction(mile);
    const LayoutField& conc_at = field_at(CardKind::load, CardField::concentration);
    const LayoutField& fixed_at = field_at(CardKind::load, CardField::fixed_concentration);
    if (fixed) {
      outside_reach(*line, mile, "fixes");
      // Catches a value written one field too far left: the fixed field is blank while the
      // concentration holds a number other than 0.
      if (v[4].blank && !v[3].blank && conc != 0.0f) {
        findings_.warning(*line, conc_at,
                          "a FIXE card's fixed concentration belongs in " + field_range(fixed_at) +
                              ": the run fixes junction " + std::to_string(j) + " at 0 and takes " +
                              significant_text(conc) + " as the concentration of an inflow of " +
                              significant_text(flow) + " cfs");
      }
    } else {
      outside_reach(*line, mile, "adds this load to");
      if (!slip && !v[4].blank && fixed_value != 0.0f) {
        findings_.warning(*line, fixed_at,
                          field_range(fixed_at) + " are read only on a FIXE card: the run ignores " +
                              quoted(trim(v[4].text)) + " on this load card");
      }
    }
    if (conc < 0.0f || (fixed && fixed_value < 0.0f))
      findings_.warning(*line, conc < 0.0f ? conc_at : fixed_at, "a negative concentration: the run uses it as given");
    if (flow < 0.0f)
      findings_.warning(*line, field_at(CardKind::load, CardField::flow), "a negative flow: the run uses it as given");
    // On a FIXE card either concentration can be too high, so the larger one is tested; on a load
    // card the fixed field is not read and does not count.
    const float top = fixed ? std::max(conc, fixed_value) : conc;
    if (salinity && top > 45.0f) {
      findings_.warning(*line, fixed && fixed_value > 45.0f ? fixed_at : conc_at,
                        "salinity " + significant_text(top) +
                            " is above 45 (salinity is in parts per thousand, sea water is about 35): the run "
                            "lowers the DO saturation with it");
    }
    cards.push_back({line, mile, flow, conc, j, fixed});
  }
  match_flows(code, cards);
}

std::string DeckChecker::flow_lines(int j) const {
  std::string lines;
  for (const FlowCard& f : flow_cards_) {
    if (f.junction != j) continue;
    lines += (lines.empty() ? "" : ", ") + std::to_string(f.line);
  }
  return lines;
}

// The run's test of the quality cards against the flow cards, junction by junction, and
// load cards that match no flow card. Junction 1 is left out: the water balance at the
// mouth may add an inflow there that only the run computes.
void DeckChecker::match_flows(const std::string& code, const std::vector<QualityCard>& cards) {
  // Groups by junction and not by mile, since cards at different miles can fall on the same
  // junction and the run compares sums there.
  std::map<int, std::vector<const QualityCard*>> by_junction;
  for (const QualityCard& c : cards) by_junction[c.junction].push_back(&c);
  for (const auto& [j, list] : by_junction) {
    float flow = 0, load = 0;
    std::string lines;
    const QualityCard* first_load = nullptr;
    for (const QualityCard* c : list) {
      flow += c->flow;
      load += c->concentration * c->flow;
      lines += (lines.empty() ? "" : ", ") + std::to_string(c->line->number);
      // The first card that carries a load. A sum other than 0 needs at least one such term, so
      // this pointer is set whenever the error below uses it.
      if (first_load == nullptr && c->concentration * c->flow != 0.0f) first_load = c;
    }
    const float inflow = point_inflow_[static_cast<std::size_t>(j)];
    // Sums are compared exactly, as floats: flow cards of 10 and 5 cfs need quality cards that add
    // up to 15. The test for 0 catches what equality misses: 5 cfs at 10 and -5 cfs at 2 sum to a
    // flow of 0 but a load of 40, with no inflow to carry it.
    if (j != 1 && load != 0.0f && (flow != inflow || inflow == 0.0f)) {
      // The same disagreement in a later group has the same cause: told once.
      if (!reported_mismatches_.insert({j, flow, inflow}).second) continue;
      const std::string flows = flow_lines(j);
      findings_.error(
          *first_load->line, field_at(CardKind::load, CardField::flow),
          "the " + code + " cards at junction " + std::to_string(j) + " (mile " + significant_text(junction_mile(j)) +
              ") carry " + significant_text(flow) + " cfs (line" + (list.size() > 1 ? "s " : " ") + lines +
              ") but the flow cards there carry " + significant_text(inflow) + " cfs" +
              (flows.empty() ? " (there is no flow card)"
                             : (flows.find(',') != std::string::npos ? " (lines " : " (line ") + flows + ")") +
              ": the run stops with THE INFLOW READ FOR " + code + " ... DOES NOT MATCH THE HYDRAULIC INPUT");
      continue;
    }
    for (const QualityCard* c : list) {
      // A FIXE card sets a concentration instead of adding a load, and a card with a load of 0 has
      // no effect, so neither needs a partner.
      if (c->fixed || c->concentration * c->flow == 0.0f) continue;
      const std::string label = columns(c->line->text, 1, 4);
      bool matched = false;
      // The same river mile is enough whatever the label. The same label counts only at the same
      // junction, since a label may be used again elsewhere on the river.
      for (const FlowCard& f : flow_cards_) matched = matched || f.mile == c->mile || (f.label == label && f.junction == j);
      if (matched) continue;
      const std::string flows = flow_lines(j);
      findings_.warning(
          *c->line, field_at(CardKind::load, CardField::mile),
          "this load card matches no flow card by label or river mile: the run adds its load to junction " +
              std::to_string(j) + " (mile " + significant_text(junction_mile(j)) + ")" +
              (flows.empty() ? std::string()
                             : ", with the flow card" + std::string(flows.find(',') != std::string::npos ? "s" : "") +
                                   " of line " + flows));
    }
  }
}

}  // namespace

void check_deck_lines(const CheckedText& deck, std::vector<Finding>& out, DeckFacts& facts) {
  // The checker and its lines last for this one statement. Results leave through out and facts, to
  // which it holds references.
  DeckChecker(deck, out, facts).run();
}

}  // namespace halveron::engine::check
