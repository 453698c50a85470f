#pragma once
// The graph of one plotted quantity along the river: frame, header texts, value axes with
// grid, distance axes, then the saturation curve, sensitivity curves, predicted profile,
// standards, boundaries, markers and measured data, all drawn onto a drawing surface.

#include <string>
#include <string_view>

#include "graphics/graph_overlays.h"
#include "graphics/graphics_state.h"
#include "graphics/measured_data.h"
#include "graphics/drawing_surface.h"

namespace halveron::graphics {

// The value axis: from zero to the top of the printed graph's rule (a fixed list of tops),
// fitted to the values drawn (bounds and ticks on round numbers), or between two given
// values. The last two cut the drawing of the profiles and the measured data at the frame.
enum class ValueAxis { from_zero, fitted, given };

// The preferences and shell values a graph shows; defaults as the preferences have them.
struct GraphOptions {
  bool titlflag = true;  // model version in the header line
  bool dateflag = true;  // time and date of the run
  bool fileflag = true;  // the deck's path
  bool sensflag = false;
  bool dsatflag = true;
  bool stndflag = true;
  bool sgmtflag = true;
  bool markflag = true;
  bool overflag = true;
  bool lablflag = true;
  bool cbarflag = true;
  std::string dsatcolr = "bright cyan";
  std::string predcolr = "bright red";
  std::string stndcolr = "bright green";
  std::string sgmtcolr = "bright blue";
  std::string markcolr = "bright red";
  std::string meascolr = "bright magenta";

  std::string version = std::string(80, ' ');
  std::string runstamp = std::string(16, ' ');  // "hh:mm mm/dd/yyyy"
  std::string datafile;                          // the deck's path
  std::string parcode = std::string(8, ' ');     // code of the sensitivity set shown
  int sens_curves = kCurves;  // runs of the set shown (1 or 2); a set of one run hides curve 2

  // A box inside the frame naming every series drawn, where it covers the least of them (it
  // takes the place of the overlays' own box); the base profile's name there, empty: "Base
  // Model" with sensitivity curves, else "Predicted".
  bool legend = false;
  std::string base_caption;
  // The labels of stations, markers, boundaries and marked points moved clear of the curves
  // and of each other instead of left out where their place is taken.
  bool clear_labels = false;
  // Margins around the frame only as wide as the texts in them need, not the printed graph's
  // proportions of the window: more of a small window for the graph.
  bool tight_margins = false;

  ValueAxis value_axis = ValueAxis::from_zero;
  float value_low = 0.0f, value_high = 0.0f;  // the given axis, in the record's English unit
};

// Draws the graph of record `plotpar` (0..40) from the read-back arrays of `g` and the
// measured data `obs`, clearing the surface first, with the `overlays` of an analysis
// (none by default). A river of no length (upstream and downstream ends at the same
// distance) shows only "NO RIVER LENGTH TO PLOT".
void draw_graph(int plotpar, const GraphicsState& g, const MeasuredData& obs, const GraphOptions& opt,
             graphics::DrawingSurface& surface, const GraphOverlays& overlays = GraphOverlays{});

// Centres a 40-character text: (40 - L) / 2 blanks before it, L its length without
// trailing blanks; the result is cut to 40 characters.
void centre_label(std::string& text);

// The red-green-blue number (red + 256 green + 65536 blue) of a colour name, compared
// over its first 14 characters, case-sensitive; an unknown name gives black.
void colour_rgb(std::string_view name, float& result);

}  // namespace halveron::graphics
