#include "engine/run/profiles.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/files/csv_text.h"
#include "graphics/display_text.h"
#include "graphics/plot_records.h"
#include "records/record.h"

namespace halveron::engine {

namespace {

// The unit names are Windows-1252 (the micro sign is byte 0xB5); the CSV file is UTF-8.
using graphics::utf8_from_latin1;

// Subnormal values lie below the precision of any result (they are what is left of a
// concentration dispersed far from its source): they are written as 0, like -0.
void append_real(std::string& out, float value) {
  if (std::fabs(value) < std::numeric_limits<float>::min()) value = 0.0f;
  std::array<char, 32> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

// Reserved records hold only zeros. Chloride and sulfate, which the label table never named,
// are columns only when their groups ran.
bool listed(const RunResult& run, const graphics::PlotRecordRow& row) {
  if (graphics::is_reserved(row)) return false;
  return !row.label.empty() || run.modelled[static_cast<std::size_t>(row.modelled)];
}

}  // namespace

std::string profiles_csv(const RunResult& run) {
  const Profiles& p = run.profiles;
  std::array<bool, graphics::kPlotRecords + 1> shown{};
  std::string out = "junction,river mile,river kilometre";
  for (int r = 1; r <= graphics::kPlotRecords; ++r) {
    shown[static_cast<std::size_t>(r)] = listed(run, graphics::plot_record_row(r));
    if (shown[static_cast<std::size_t>(r)]) out.append(",").append(csv_field(utf8_from_latin1(graphics::heading(r, false))));
  }
  out += "\r\n";
  // Room for every row at once (a shortest real takes at most 15 characters and its comma).
  std::size_t columns = 3;
  for (int r = 1; r <= graphics::kPlotRecords; ++r) columns += shown[static_cast<std::size_t>(r)] ? 1 : 0;
  out.reserve(out.size() + static_cast<std::size_t>(p.points) * (columns * 16 + 2));

  for (int j = 1; j <= p.points; ++j) {
    const auto k = static_cast<std::size_t>(j - 1);
    out += std::to_string(j);
    out.push_back(',');
    append_real(out, p.mile[k]);
    out.push_back(',');
    append_real(out, p.record[0][k]);
    for (int r = 1; r <= graphics::kPlotRecords; ++r) {
      if (!shown[static_cast<std::size_t>(r)]) continue;
      out.push_back(',');
      append_real(out, p.record[static_cast<std::size_t>(r)][k]);
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace halveron::engine
