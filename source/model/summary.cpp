#include "model/summary.h"

namespace halveron::model {

using records::layout;

void SUMMARY(const ModelState& s, Run& run) {
  Report& report = *run.report;
  report.write(layout("(/,/,124('*'),/,A80,/,'SUMMARY OF PREDICTED CONCENTRATIONS',/,124('*'))"),
               {records::fixed(s.title, 80)});
  const bool nbod = s.modelled[8];
  if (nbod) {
    report.write(layout("(/,1X,'JUNC',2X,'RKILO',2X,'RMILE',7X,'FLOW',3X,'TEMP',3X,'CBOD',3X,'NBOD',5X,'DO',2X,'SALIN',7X,'TDS',7X,'CHL',7X,'SO4',6X,'CONS',/)"));
  } else {
    report.write(layout("(/,1X,'JUNC',2X,'RKILO',2X,'RMILE',7X,'FLOW',3X,'TEMP',3X,'CBOD',4X,'NH3',4X,'NO3',5X,'DO',2X,'SALIN',7X,'TDS',7X,'CHL',7X,'SO4',6X,'CONS',/)"));
  }
  static const auto& nbod_row = layout("(1X,I4,F7.2,F7.2,F11.4,F7.2,F7.2,F7.2,F7.2,F7.2,3F10.1,F10.2)");
  static const auto& nh3_row = layout("(1X,I4,F7.2,F7.2,F11.4,F7.2,F7.2,F7.2,F7.2,F7.2,F7.2,3F10.1,F10.2)");
  for (int j = s.n_junctions; j >= 1; --j) {
    const float km = s.junction_mile[j] * 1.609f;
    const float flow = -s.channel_flow[j];  // positive downstream
    if (nbod) {
      report.write(nbod_row, {j, km, s.junction_mile[j], flow, s.water_temp[j], s.pred_cbod[j], s.pred_nbod[j],
                              s.pred_do[j], s.pred_salinity[j], s.pred_tds[j], s.pred_chloride[j],
                              s.pred_sulfate[j], s.pred_cons[j]});
    } else {
      report.write(nh3_row, {j, km, s.junction_mile[j], flow, s.water_temp[j], s.pred_cbod[j], s.pred_nbod[j],
                             s.pred_no3[j], s.pred_do[j], s.pred_salinity[j], s.pred_tds[j], s.pred_chloride[j],
                             s.pred_sulfate[j], s.pred_cons[j]});
    }
  }
  if (run.window != nullptr) {
    std::string line;
    records::write_free({std::string_view("    ..... SUMMARY PRINTOUT COMPLETED")}, line);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    run.window->line(line);
  }
}

}  // namespace halveron::model
