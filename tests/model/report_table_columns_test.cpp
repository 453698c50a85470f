#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "model/model_state.h"
#include "model/report_tables.h"
#include "model/run.h"

namespace {

using namespace halveron::model;
using halveron::records::layout;

// The table as the full one-line layouts write it, entry by entry: what the reused
// number and mile columns must reproduce byte for byte.
std::string plain_table(bool exponential, int n, const RealArray& miles, const RealArray& values) {
  const auto& four = exponential ? layout("(4X,I3,4X,F6.2,4X,1P,E10.3,4X,I3,4X,0P,F6.2,4X,1P,E10.3,4X,I3,4X,0P,F6.2,4X,1P,E10.3,4X,I3,4X,0P,F6.2,4X,1P,E10.3)")
                                 : layout("(4X,I3,4X,F6.2,4X,F10.3,4X,I3,4X,F6.2,4X,F10.3,4X,I3,4X,F6.2,4X,F10.3,4X,I3,4X,F6.2,4X,F10.3)");
  const auto& one = exponential ? layout("(4X,I3,4X,F6.2,4X,1P,E10.3)") : layout("(4X,I3,4X,F6.2,4X,F10.3)");
  std::string text;
  const int nq = n / 4, nr = n - 4 * nq;
  for (int r = 1; r <= nq; ++r) {
    const int e[4] = {r, r + nq + nr, r + 2 * nq + nr, r + 3 * nq + nr};
    write(four, {e[0], miles[e[0]], values[e[0]], e[1], miles[e[1]], values[e[1]], e[2], miles[e[2]], values[e[2]],
                 e[3], miles[e[3]], values[e[3]]},
          text);
  }
  for (int e = nq + 1; e <= nq + nr; ++e) write(one, {e, miles[e], values[e]}, text);
  return text;
}

// Values of every kind a table meets: tiny, negative, zero, negative zero, repeated, and
// in the exponential form huge (a decimal table holding those would turn exponential).
float random_value(std::mt19937& random, bool exponential) {
  std::uniform_int_distribution<int> kind(0, 7);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  switch (kind(random)) {
    case 0: return 0.0f;
    case 1: return -0.0f;
    case 2: return unit(random) * 1e-5f;
    case 3: return unit(random) * (exponential ? 1e7f : 99999.0f);
    case 4: return unit(random) * (exponential ? 1e30f : 1e-3f);
    case 5: return 4.25f;
    default: return unit(random) * 1000.0f;
  }
}

struct Tables {
  std::unique_ptr<ModelState> state = std::make_unique<ModelState>();
  Report report;
  Run run;
  Tables() {
    report.open_in_memory();
    run.report = &report;
  }
  // What write_report_table wrote after its headings, or the whole text when it wrote no headings.
  std::string table(bool exponential, int n, const RealArray& miles, const RealArray& values) {
    state->exponential_format = exponential ? 1 : 0;
    const std::size_t before = report.text().size();
    write_report_table(*state, run, "JUNC", n, miles, values);
    std::string written = report.text().substr(before);
    const std::string headings_end = "VALUE\n\n";
    const std::size_t at = written.find(headings_end);
    return at == std::string::npos ? written : written.substr(at + headings_end.size());
  }
};

TEST(ReportTableColumns, ReusedColumnsWriteWhatTheFullLayoutsWrite) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> count(1, kCapacity);
  std::uniform_real_distribution<float> mile(0.0f, 1200.0f);  // beyond 999.99 (and -99.99): asterisks
  // Six positions arrays, more than the columns kept, visited at random; one is changed in
  // place between tables, so a stale set of columns would show.
  std::vector<RealArray> miles(6);
  std::vector<int> counts(6);
  for (std::size_t a = 0; a < miles.size(); ++a) {
    counts[a] = a == 0 ? kCapacity : count(random);
    for (int k = 1; k <= kCapacity; ++k) miles[a][k] = a == 1 ? -mile(random) : mile(random);
  }
  Tables t;
  RealArray values;
  for (int table = 0; table < 300; ++table) {
    const auto a = static_cast<std::size_t>(random() % (table < 100 ? 2 : 6));
    if (table % 7 == 3) miles[a][1 + static_cast<int>(random() % static_cast<unsigned>(counts[a]))] += 0.01f;
    const int n = table % 5 == 0 ? static_cast<int>(random() % 9) + 1 : counts[a];  // short tables too
    const bool exponential = table % 2 == 1;
    for (int k = 1; k <= n; ++k) values[k] = random_value(random, exponential);
    values[1 + table % n] = -7.0f;  // never one value throughout, which writes one line instead
    ASSERT_EQ(t.table(exponential, n, miles[a], values), plain_table(exponential, n, miles[a], values))
        << "table " << table << " of " << n << " entries";
  }
}

TEST(ReportTableColumns, SameMilesAtADifferentCountAreNewColumns) {
  RealArray miles, values;
  for (int k = 1; k <= 12; ++k) {
    miles[k] = 0.5f * static_cast<float>(k);
    values[k] = -static_cast<float>(k);
  }
  Tables t;
  for (const int n : {12, 5, 12, 3, 1}) {
    EXPECT_EQ(t.table(false, n, miles, values), plain_table(false, n, miles, values)) << n << " entries";
  }
}

}  // namespace
