#pragma once
// A graph of the last execution, as the plot window shows it: the options it takes from the
// preferences and shell values, the read-back of the plot data and measured data, and the
// command line's plot view, which draws one graph into an image or document file.

#include <string>

#include "graphics/graph_renderer.h"
#include "graphics/measured_data.h"
#include "model/run.h"
#include "shell/application.h"
#include "shell/execute.h"

namespace halveron::shell {

// The graph switches, colours and header values of `app`, for sensitivity set `senscurv`.
graphics::GraphOptions graph_options(const Application& app, int senscurv);

// Reads the plot data back (RDPRD, and RDSEN for set `senscurv` when sensitivity analysis is
// on) and the measured data (RDOBS, whose messages go to `window` and the report). False
// when the plot data cannot be read back.
bool read_graph_data(Application& app, int senscurv, graphics::MeasuredData& obs, model::MessageSink& window);

struct PlotRequest {
  int record = 5;    // plot record 1..40
  int sens_set = 1;  // sensitivity parameter set shown
  std::string out;   // absolute path; the format follows the extension
  int width = 1600;
  int height = 1000;
};

// Views of the command line's plot command: where the execution opens the plot window, the
// requested graph is drawn into the file instead.
class PlotToFile : public Views {
 public:
  PlotToFile(const PlotRequest& request, model::MessageSink& window) : request_(request), window_(window) {}
  void plot_window(Application& app) override;

  bool reached() const { return reached_; }  // the execution got as far as the graphs
  bool drawn() const { return drawn_; }
  bool bad_request() const { return bad_request_; }  // e.g. a sensitivity set that does not exist
  const std::string& error() const { return error_; }

 private:
  PlotRequest request_;
  model::MessageSink& window_;
  bool reached_ = false;
  bool drawn_ = false;
  bool bad_request_ = false;
  std::string error_;
};

}  // namespace halveron::shell
