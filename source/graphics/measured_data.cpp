/*
 * Reads the measured-data file card by card into a MeasuredData. read_observations splits a line
 * into a three-character type and the rest, and hands the rest to the Reader method for that type;
 * a type it does not know is taken as a data card. Data cards belong to the last STA card before
 * them, so the order of cards matters. A Reader method returns -1 or an error type, which
 * format_error turns into a message and a count in nerror. Reading stops at the END card or at the
 * first problem.
 */
#include "graphics/measured_data.h"

#include <cmath>
#include <cstdio>

#include "records/record.h"

namespace halveron::graphics {

using records::layout;
using records::ReadStatus;
using records::Text;

namespace {

// The same factor the plot files apply to junction miles, so stations and profiles share one
// distance scale: mile 10 lies at 16.09 km in both.
constexpr float kKmPerMile = 1.609f;

// Error types of the format-error message, by the kind of card being read.
constexpr int kTypeNum = 0;
constexpr int kTypePar = 1;
constexpr int kTypeSta = 2;
constexpr int kTypeStd = 3;
constexpr int kTypeMrk = 4;
constexpr int kTypeSeg = 5;
constexpr int kTypeDataIndex = 6;
// Shares the number 3 with kTypeStd; the card's own first characters, shown in the second line of
// the message, tell the two apart.
constexpr int kTypeDataValues = 3;

std::string open_path(const ObsSource& source);

// One message: to the main window, then a copy appended to the report file. The report's line
// keeps its layout, whose field shows the file's name cut to 15 characters; the window's line
// names the whole path beside it.
void tell(const ObsSource& source, const std::string& text) {
  if (source.window != nullptr) {
    std::size_t start = 0;
    // The text may hold several lines. One that ends in a newline gives no empty last line,
    // because start then equals the size; only the first line gets the path.
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line(std::string_view(text).substr(start, end - start));
      if (start == 0) line += " (for " + open_path(source) + ")";
      source.window->line(line);
      start = end + 1;
    }
  }
  // The report is opened and closed again for this one message. If it cannot be opened, the copy
  // is dropped without an error, and the window has already had its line.
  if (source.report_path.empty()) return;
  if (std::FILE* f = std::fopen(source.report_path.c_str(), "ab")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

// Gives 30 characters; the cut to 15 is made by the A15 field of the layouts. Callers view the
// temporary string only within the one write call, after which it is gone.
std::string name15(const ObsSource& source) { return records::fixed(source.overlay_file, 30); }

// Builds two lines, the message and the start of the card in brackets, and sends them as one text,
// so a bad card adds 1 to nerror and not 2.
void format_error(const ObsSource& source, int type, int card_no, const std::string& type_text,
                  const std::string& rest, int& nerror) {
  std::string text;
  records::write(layout("(' ***** TYPE ',I2,' FORMAT ERROR IN CARD ',I3,' OF OVERLAY PLOTFILE: ',A15)"),
                 {type, card_no, std::string_view(name15(source))}, text);
  records::write(layout("(7X,'[',A3,A40,']')"), {std::string_view(type_text), std::string_view(rest)}, text);
  tell(source, text);
  ++nerror;
}

std::string open_path(const ObsSource& source) {
  // Trailing blanks of the 30-column name must go before it can be part of a path. Directory
  // "runs" and name "obs.dat" give "runs/obs.dat"; a name starting with a slash is used as it
  // stands.
  std::string name(records::trimmed(source.overlay_file));
  if (source.directory.empty() || (!name.empty() && name[0] == '/')) return name;
  return source.directory + "/" + name;
}

// A river mile in kilometres; false when the distance no longer fits a 32-bit real (a mile
// beyond 2E38), which the card then reports like any field it cannot read.
bool to_km(float mile, float& km) {
  km = mile * kKmPerMile;
  return std::isfinite(km);
}

// The readers of the card kinds; each returns the error type of a failed card, or -1.
struct Reader {
  // The methods below change obs only after the whole card has been read and converted, so a
  // failed card leaves it as the cards before it made it.
  MeasuredData& obs;
  int station = 0;  // the station the data cards belong to

  int sta(const std::string& rest) {
    // A full table is reported like an unreadable card: the 31st STA card fails with the STA type.
    if (obs.n_stations >= kMaxStations) return kTypeSta;
    std::string label;
    float mile = 0;
    float km = 0;
    // Within rest, the label stands in columns 6 to 8 and the mile in 20 to 29, which are columns
    // 9 to 11 and 23 to 32 of the card.
    if (records::read_internal(layout("(5X,A3,11X,F10.0)"), rest, {Text{&label, 3}, &mile}) != ReadStatus::ok ||
        !to_km(mile, km)) {
      return kTypeSta;
    }
    // The tables count from 1, so the raised count is also the new station's index; data cards use
    // it until the next STA card.
    station = ++obs.n_stations;
    obs.station_label[station] = label;
    obs.station_km[station] = km;
    obs.station_mile[station] = mile;
    return -1;
  }

  int data(const std::string& type_text, const std::string& rest) {
    std::int32_t r = 0;
    // A data card has no type word: the first two of its three type characters are the record
    // number, so "12 " gives values for record 12.
    if (records::read_internal(layout("(I2)"), type_text.substr(0, 2), {&r}) != ReadStatus::ok) return kTypeDataIndex;
    // Station 0 means that no STA card has been read yet, so the values would belong to nothing.
    if (station == 0 || r < 1 || r > kPlotRecords) return kTypeDataIndex;
    float lo = 0, mean = 0, hi = 0;
    if (records::read_internal(layout("(2X,3F10.0)"), rest, {&lo, &mean, &hi}) != ReadStatus::ok) {
      return kTypeDataValues;
    }
    // A second card for the same record and station replaces the first without a message.
    obs.meas_present(r, station) = 1;
    obs.meas_min(r, station) = lo;
    obs.meas_mean(r, station) = mean;
    obs.meas_max(r, station) = hi;
    return -1;
  }

  int std_card(const std::string& rest) {
    if (obs.n_standards >= kMaxStandards) return kTypeStd;
    std::int32_t r = 0;
    float value = 0, upper = 0, lower = 0;
    float upper_km = 0, lower_km = 0;
    // The two ends of the stretch are given in miles after the value, and both must convert before
    // the count is raised.
    if (records::read_internal(layout("(1X,I2,1X,3F10.0)"), rest, {&r, &value, &upper, &lower}) != ReadStatus::ok ||
        !to_km(upper, upper_km) || !to_km(lower, lower_km)) {
      return kTypeStd;
    }
    int k = ++obs.n_standards;
    obs.std_record[k] = r;
    obs.std_value[k] = value;
    obs.std_km_upper[k] = upper_km;
    obs.std_km_lower[k] = lower_km;
    return -1;
  }

  int mrk(const std::string& rest) {
    if (obs.n_markers >= kMaxMarkers) return kTypeMrk;
    float mile = 0;
    std::string label;
    float km = 0;
    if (records::read_internal(layout("(1X,F10.0,1X,A40)"), rest, {&mile, Text{&label, 40}}) != ReadStatus::ok ||
        !to_km(mile, km)) {
      return kTypeMrk;
    }
    int k = ++obs.n_markers;
    obs.marker_km[k] = km;
    obs.marker_label[k] = label;
    return -1;
  }

  int seg(const std::string& rest) {
    if (obs.n_boundaries >= kMaxBoundaries) return kTypeSeg;
    float mile = 0;
    float km = 0;
    if (records::read_internal(layout("(1X,F10.0)"), rest, {&mile}) != ReadStatus::ok || !to_km(mile, km)) {
      return kTypeSeg;
    }
    // The count is raised only once km is known to be finite, so it never includes a failed card.
    obs.boundary_km[++obs.n_boundaries] = km;
    return -1;
  }

  // NUM and PAR are read for their format only: the code table that would give them a
  // meaning does not exist, so they do not check the data cards.
  int num(const std::string& rest) {
    std::int32_t count = 0, unused = 0;
    if (records::read_internal(layout("(28X,I2,28X,I2)"), rest, {&count, &unused}) != ReadStatus::ok) {
      return kTypeNum;
    }
    obs.par_count = count;
    return -1;
  }

  int par(const std::string& rest) {
    std::array<std::int32_t, 12> codes{};
    std::array<records::Target, 12> targets;
    // The twelve numbers need somewhere to go for the format check; they are dropped on return.
    for (std::size_t i = 0; i < codes.size(); ++i) targets[i] = &codes[i];
    if (records::read_internal(layout("(12X,12I3)"), rest, targets) != ReadStatus::ok) return kTypePar;
    return -1;
  }
};

}  // namespace

// Text tables start as blanks of their full field width, so an unused entry has the same length as
// one read from a card.
MeasuredData::MeasuredData() {
  station_label.fill(std::string(3, ' '));
  marker_label.fill(std::string(40, ' '));
}

void read_observations(MeasuredData& obs, const ObsSource& source, int& nerror) {
  // The reset comes before the test of the name, so a run without an overlay file clears the data
  // of the run before it and reports nothing.
  obs = MeasuredData{};
  if (records::trimmed(source.overlay_file).empty()) return;

  records::TextFile file;
  if (!file.open(open_path(source))) {
    std::string text;
    records::write(layout("(' ***** OVERLAY PLOTFILE ',I1,' DOES NOT EXIST: ',A15)"),
                   {source.plotnum, std::string_view(name15(source))}, text);
    tell(source, text);
    ++nerror;
    return;
  }

  Reader reader{obs};
  int card_no = 0;
  std::string line, type_text, rest;
  for (;;) {
    // Counted before the line is read: a file of 5 cards without END is reported as ending at card
    // 6.
    ++card_no;
    if (!file.next(line)) {
      std::string text;
      records::write(layout("(' ***** PREMATURE END OF FILE AT CARD ',I3,' OF OVERLAY PLOTFILE: ',A15)"),
                     {card_no, std::string_view(name15(source))}, text);
      tell(source, text);
      ++nerror;
      return;
    }
    if (records::read_internal(layout("(A3,A80)"), line, {Text{&type_text, 3}, Text{&rest, 80}}) != ReadStatus::ok) {
      // The card could not be split, so its parts are cut from the raw line. The min keeps substr
      // within a line shorter than three characters, where it would otherwise throw.
      format_error(source, kTypeNum, card_no, records::fixed(line, 3), records::fixed(line.substr(std::min<std::size_t>(3, line.size())), 80), nerror);
      return;
    }
    int failed = -1;
    if (type_text == "STA") {
      failed = reader.sta(rest);
    } else if (type_text == "STD") {
      failed = reader.std_card(rest);
    } else if (type_text == "MRK") {
      failed = reader.mrk(rest);
    } else if (type_text == "SEG") {
      failed = reader.seg(rest);
    } else if (type_text == "NUM") {
      failed = reader.num(rest);
    } else if (type_text == "PAR") {
      failed = reader.par(rest);
    } else if (type_text == "END") {
      // The only exit without a message once the file is open; lines after END are not read.
      return;
    } else {
      failed = reader.data(type_text, rest);
    }
    // Error type 0 is a real one, that of the NUM card, so the test is for 0 and above, with -1 as
    // success.
    if (failed >= 0) {
      format_error(source, failed, card_no, type_text, rest, nerror);
      return;
    }
  }
}

}  // namespace halveron::graphics
