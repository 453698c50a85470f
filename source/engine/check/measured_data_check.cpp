// The measured-data file of a deck: its cards as the graph reader takes them, and data for
// quantities the deck does not model.

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/check/check_passes.h"
#include "graphics/graphics_state.h"
#include "graphics/measured_data.h"
#include "graphics/plot_records.h"
#include "model/constituents.h"
#include "model/interpolation.h"
#include "model/solver.h"

namespace halveron::engine::check {

namespace {

// The group code whose group sets modelled flag `flag`.
std::string group_of(int flag) {
  // The first table row with this flag wins and its first code stands for the group; "?" keeps the
  // message printable when no row carries the flag.
  for (const model::Constituent& c : model::kConstituents)
    if (c.modelled == flag) return std::string(c.codes[0]);
  return "?";
}

// Why the deck gives no values for plot record r (1..40); empty when it does.
std::string not_modelled(int r, const DeckFacts& facts) {
  // The row is looked up before any test, so r must already be in range; record() turns away
  // anything outside 1 to 40 before it asks.
  const graphics::PlotRecordRow& row = graphics::plot_record_row(r);
  const std::string record = "record " + std::to_string(r) + " (" + std::string(row.quantity) + ")";
  const auto has = [&](int flag) { return facts.modelled.count(flag) > 0; };
  const auto needs_group = [&](const std::string& group) {
    return record + " needs the " + group + " group, which the deck does not have";
  };
  // Unlike needs_group, this makes the decision as well: an empty string when the deck has such a
  // card, the reason when it has none.
  const auto needs_card = [&](std::string_view card) {
    return facts.data_codes.count(card) > 0 ? std::string()
                                            : record + " comes from " + std::string(card) + " cards, which the deck does not have";
  };
  if (graphics::is_reserved(row)) return "record " + std::to_string(r) + " holds no quantity";
  // A positive flag settles the matter here, so the array comparisons further down only see rows
  // without a flag of their own.
  if (row.modelled > 0) return has(row.modelled) ? "" : needs_group(group_of(row.modelled));
  // This sum needs two things at once: flag 10, and at least one of 8 and 9. A deck with 8 and 9
  // but not 10 still gets the message.
  if (row.source == graphics::RecordSource::nbod_plus_no3)
    return (has(8) || has(9)) && has(10) ? "" : needs_group("NO3 and the NBOD or NH3");
  // The rest are the temperatures and rates of DATA cards, and the hydraulics of the flows.
  if (row.array == &model::ModelState::water_temp) return needs_card("TEMP");
  if (row.array == &model::ModelState::cbod_decay_rate) return needs_card("CDECAY");
  if (row.array == &model::ModelState::cbod_settling_rate) return needs_card("CSED");
  if (row.array == &model::ModelState::sod) return needs_card("SEDI");
  if (row.array == &model::ModelState::nbod_decay_rate) return needs_card("NDECAY");
  if (row.array == &model::ModelState::dispersion) return needs_card("DISP");
  // Whatever matched no test above is judged by the flows alone, so a new record fed by its own
  // card needs its own line before this one.
  return facts.has_flow ? "" : needs_group("FLOW");
}

// The units of concentrations (mg/L, ug/L, ppt, #/100 mL), which no water holds less than none of.
bool is_concentration(int r) {
  const int unit = graphics::plot_record_row(r).unit;
  return unit >= 17 && unit <= 20;
}

// These are record numbers as written in columns 1-2 of a data card; they must stay in step with
// the rows of the plot record table.
constexpr int kTemperatureRecord = 1;
constexpr int kSalinityRecord = 2;
constexpr int kOxygenRecord = 5;
constexpr float kSupersaturation = 1.5f;  // DO above this many times saturation is no river's

// A data card's three values, the blank ones left out.
struct Observation {
  const Line* line;
  int record;
  DecodedField value[3];  // minimum, mean, maximum
};

std::string two_decimals(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
  return text;
}

constexpr const char* kValueNames[3] = {"minimum", "mean", "maximum"};
// Indexed like kValueNames and Observation::value. The columns follow from the data card's format:
// I2 and 3X take columns 1-5, then three fields of ten start at 6, 16 and 26.
constexpr int kValueColumn[3] = {6, 16, 26};

// Walks the cards once, in file order. Findings about a single card are made as it is met, while
// the plausibility of data cards waits until their station is complete, because a DO value is
// judged with the temperature and salinity of the same station, which may stand on later cards.
class MeasuredChecker {
 public:
  MeasuredChecker(const CheckedText& file, const DeckFacts& facts, std::vector<Finding>& out)
      : lines_(split_lines(file.text)),
        findings_(out, file.name, "the graph reader stops at this card (FORMAT ERROR IN CARD) and draws what it read before"),
        facts_(facts) {}

  void run() {
    for (const Line& line : lines_) {
      // The comparison is exact, so only an upper-case END finishes the check; lines after it are
      // not looked at.
      const std::string type = columns(line.text, 1, 3);
      if (type == "END") return station_end();
      card(line, type);
    }
    // Without an END card the last station is still pending, so its observations are judged before
    // the missing card is reported.
    station_end();
    const Line end{static_cast<int>(lines_.size()), lines_.empty() ? "" : lines_.back().text};
    findings_.error(end, 1, 1, "the file has no END card: the graph reader reports PREMATURE END OF FILE after card " +
                                   std::to_string(lines_.size()) + "; add a line END");
  }

 private:
  // The observations in station_ point into this vector, so it must not be changed once the cards
  // are being read.
  std::vector<Line> lines_;
  Findings findings_;
  const DeckFacts& facts_;
  // The counts run over the whole file and are not reset at a new station.
  int stations_ = 0, standards_ = 0, markers_ = 0, boundaries_ = 0;
  float station_mile_ = 0;
  bool station_mile_ok_ = false;
  std::vector<Observation> station_;  // the data cards of the station being read

  // The station's water temperature: its own measured mean, else the deck's TEMP table at its mile.
  bool station_temperature(float& t) const {
    // The first temperature card with a readable mean wins; a card with only a minimum or maximum
    // is passed over.
    for (const Observation& o : station_) {
      if (o.record == kTemperatureRecord && !o.value[1].blank && o.value[1].ok) {
        t = o.value[1].real;
        return true;
      }
    }
    if (facts_.temperatures.empty() || !station_mile_ok_) return false;
    // A sorted copy, since the facts are shared and const. The stable sort keeps the deck's order
    // among rows at the same mile.
    std::vector<std::pair<float, float>> rows = facts_.temperatures;
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The model's arrays are filled from index 1, hence rows[k - 1]; rows beyond the array's
    // capacity are dropped after sorting, which means those with the highest miles.
    model::RealArray mile{}, value{};
    const int n = std::min<int>(static_cast<int>(rows.size()), model::RealArray::capacity());
    for (int k = 1; k <= n; ++k) {
      mile[k] = rows[static_cast<std::size_t>(k - 1)].first;
      value[k] = rows[static_cast<std::size_t>(k - 1)].second;
    }
    // The model's own table lookup gives the value between rows, so the check uses the temperature
    // the model's function would give at this mile.
    t = model::table_value(mile, value, station_mile_, n);
    return true;
  }

  // A station without a usable mean salinity counts as fresh water, and a negative one as 0, so
  // that a bad salinity card does not distort the saturation.
  float station_salinity() const {
    for (const Observation& o : station_)
      if (o.record == kSalinityRecord && !o.value[1].blank && o.value[1].ok) return std::max(0.0f, o.value[1].real);
    return 0.0f;
  }

  // What is implausible in the station's observations: values out of order, negative
  // concentrations, DO far above saturation.
  void station_end() {
    for (const Observation& o : station_) observation(o);
    station_.clear();
  }

  // Gives at most one warning per card: order first, then sign, then saturation, each returning
  // once it has reported.
  void observation(const Observation& o) {
    const auto given = [&](int k) { return o.value[k].ok && !o.value[k].blank; };
    for (int k = 0; k < 3; ++k) {
      // All pairs are compared, not just neighbours, so a blank mean hides nothing: minimum 5,
      // blank, maximum 3 is caught at k = 0, m = 2. Equal values pass.
      for (int m = k + 1; m < 3; ++m) {
        if (!given(k) || !given(m) || o.value[k].real <= o.value[m].real) continue;
        findings_.warning(*o.line, kValueColumn[k], 10,
                          "the " + std::string(kValueNames[k]) + " " + significant_text(o.value[k].real) +
                              " is above the " + kValueNames[m] + " " + significant_text(o.value[m].real) +
                              ": minimum, mean and maximum stand in columns 6-15, 16-25 and 26-35 in that order; "
                              "the graph draws them as given");
        return;
      }
    }
    const graphics::PlotRecordRow& row = graphics::plot_record_row(o.record);
    if (is_concentration(o.record)) {
      for (int k = 0; k < 3; ++k) {
        if (!given(k) || o.value[k].real >= 0.0f) continue;
        findings_.warning(*o.line, kValueColumn[k], 10,
                          "a negative concentration: the " + std::string(kValueNames[k]) + " of record " +
                              std::to_string(o.record) + " (" + std::string(row.quantity) + ") is " +
                              significant_text(o.value[k].real) + "; the graph draws it as given");
        return;
      }
    }
    float t = 0;
    if (o.record != kOxygenRecord || !station_temperature(t)) return;
    const float saturation = model::oxygen_saturation(t, station_salinity());
    // Runs from the maximum down, so the largest value of an ordered card is the one reported.
    // With saturation 8 the limit is 12: a mean of 12.5 and a maximum of 13 give one warning, on
    // the maximum.
    for (int k = 2; k >= 0; --k) {
      if (!given(k) || !(o.value[k].real > kSupersaturation * saturation)) continue;
      findings_.warning(*o.line, kValueColumn[k], 10,
                        "DO " + std::string(kValueNames[k]) + " " + significant_text(o.value[k].real) +
                            " mg/L is above 1.5 times saturation (" + two_decimals(saturation) + " mg/L at " +
                            significant_text(t) + " deg C): a value no river holds, perhaps a misplaced decimal point "
                            "or another quantity's number");
      return;
    }
  }

  void card(const Line& line, const std::string& type) {
    if (type == "STA") {
      // The format starts after the three columns of the card type, hence the 3: 5X, A3 and 11X
      // take 19 more, which puts the river mile at column 23.
      const auto v = decode(findings_, line, "(5X,A3,11X,F10.0)", {"station label", "river mile"}, 3, 83);
      // Must come before the new mile is stored, because the finished station's temperature may be
      // looked up at its own mile.
      station_end();
      // Testing for exactly one above the limit reports the excess once, at the first card too
      // many, and not again for those that follow.
      if (++stations_ == graphics::kMaxStations + 1) too_many(line, "stations", graphics::kMaxStations);
      if (v[1].ok) within_reach(line, 23, v[1].real, "station");
      station_mile_ = v[1].real;
      station_mile_ok_ = v[1].ok;
    } else if (type == "STD") {
      const auto v = decode(findings_, line, "(1X,I2,1X,3F10.0)", {"record", "value", "upper river mile", "lower river mile"}, 3, 83);
      if (++standards_ == graphics::kMaxStandards + 1) too_many(line, "standards", graphics::kMaxStandards);
      if (v[0].ok) record(line, 5, v[0].integer, "standard");
    } else if (type == "MRK") {
      const auto v = decode(findings_, line, "(1X,F10.0,1X,A40)", {"river mile", "label"}, 3, 83);
      if (++markers_ == graphics::kMaxMarkers + 1) too_many(line, "markers", graphics::kMaxMarkers);
      if (v[0].ok) within_reach(line, 5, v[0].real, "marker");
    } else if (type == "SEG") {
      const auto v = decode(findings_, line, "(1X,F10.0)", {"river mile"}, 3, 83);
      if (++boundaries_ == graphics::kMaxBoundaries + 1) too_many(line, "segment boundaries", graphics::kMaxBoundaries);
      if (v[0].ok) within_reach(line, 5, v[0].real, "segment boundary");
    } else if (type == "NUM") {
      // The values are not needed; decoding is done for the findings it adds about unreadable
      // fields.
      decode(findings_, line, "(28X,I2,28X,I2)", {"number of codes", "second number"}, 3, 83);
    } else if (type == "PAR") {
      decode(findings_, line, "(12X,12I3)", {"code"}, 3, 83);
    } else {
      data_card(line, type);
    }
  }

  void data_card(const Line& line, const std::string& type) {
    const std::string word = upper(type);
    // Only spellings such as "sta" or "Sta" can match, as card() has already taken the upper-case
    // ones. Caught here, they get a clearer message than a failed record number would.
    for (const char* keyword : {"STA", "STD", "MRK", "SEG", "NUM", "PAR", "END"}) {
      if (word != keyword) continue;
      findings_.error(line, 1, 3, quoted(type) + " is " + keyword + " in lower case: card types are upper case, so the "
                                  "graph reader takes it as a data card and stops here (FORMAT ERROR IN CARD)");
      return;
    }
    // A data card has no type word, so its format starts at column 1 and the offset is 0.
    const auto v = decode(findings_, line, "(I2,3X,3F10.0)", {"record", "minimum", "mean", "maximum"}, 0, 83);
    if (!v[0].ok) return;
    if (stations_ == 0) {
      findings_.error(line, 1, 2, "a data card before the first STA card: the graph reader stops here; start each "
                                  "station's data with its STA card");
      return;
    }
    record(line, 1, v[0].integer, "data card");
    // Only records in range are kept, since observation() looks up their table row. Those the deck
    // does not model are kept too: a measured temperature still serves the station's DO check.
    if (v[0].integer >= 1 && v[0].integer <= graphics::kPlotRecords) station_.push_back({&line, v[0].integer, {v[1], v[2], v[3]}});
  }

  void record(const Line& line, int column, int r, const std::string& what) {
    if (r < 1 || r > graphics::kPlotRecords) {
      // The reader refuses such a data card; a standard it keeps, and no graph shows it.
      const bool data = what == "data card";
      findings_.add(data ? Severity::error : Severity::warning, line, column, 2,
                    "record " + std::to_string(r) + " does not exist (records are 1 to 40): " +
                        (data ? "the graph reader stops here" : "no graph shows this " + what));
      return;
    }
    // A non-empty reason is both the verdict and the text of the warning.
    const std::string why = not_modelled(r, facts_);
    if (!why.empty()) {
      findings_.warning(line, column, 2, "a " + what + " for a quantity the deck does not model: " + why +
                                             ", so the graph never shows these values");
    }
  }

  void within_reach(const Line& line, int column, float mile, const std::string& what) {
    // Miles fall going downstream, so the downstream end is the lower bound; both ends count as
    // inside. Without a usable network there are no bounds to compare with and nothing is
    // reported.
    if (!facts_.network_ok || (mile >= facts_.rm_downstream && mile <= facts_.rm_upstream)) return;
    findings_.warning(line, column, 10,
                      "the " + what + " at river mile " + significant_text(mile) + " lies outside the reach (" +
                          significant_text(facts_.rm_downstream) + " to " + significant_text(facts_.rm_upstream) +
                          "): it falls outside the graph's distance axis");
  }

  void too_many(const Line& line, const std::string& what, int limit) {
    findings_.error(line, 1, 3, "more than " + std::to_string(limit) + " " + what + ": the graph reader stops here");
  }
};

}  // namespace

void check_measured_data(const CheckedText& file, const DeckFacts& facts, std::vector<Finding>& out) {
  MeasuredChecker(file, facts, out).run();
}

}  // namespace halveron::engine::check
