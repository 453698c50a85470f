// The plot records that carry predictions agree with the constituents' table: the same array
// and the same modelled flag, so a graph or a CSV column never shows another constituent.

#include <gtest/gtest.h>

#include "graphics/plot_records.h"
#include "model/constituents.h"

namespace halveron::graphics {
namespace {

TEST(ConstituentRecords, EachPredictionHasItsPlotRecordAndFlag) {
  for (const model::Constituent& c : model::kConstituents) {
    const PlotRecordRow& row = plot_record_row(c.plot_record);
    EXPECT_EQ(row.source, RecordSource::array) << c.codes[0];
    EXPECT_TRUE(row.array == c.prediction) << c.codes[0] << " is not what record " << c.plot_record << " carries";
    EXPECT_EQ(row.modelled, c.modelled) << c.codes[0];
  }
}

}  // namespace
}  // namespace halveron::graphics
