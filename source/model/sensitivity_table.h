#pragma once
// The sensitivity table: the minimum dissolved oxygen of every sensitivity run against the
// base run, read back from the plot data files that the runs wrote.

#include <span>
#include <string>
#include <string_view>

#include "model/run.h"

namespace halveron::model {

// A file of the execution (report, table, plot data) that cannot be created or written:
// " ***** CANNOT WRITE FILE " and its path to the window, and one error.
void cannot_write(MessageSink* window, std::string_view path, int& nerror);

// Reads the runs back from the plot data files (the graphics implement it).
class PlotReadBack {
 public:
  virtual ~PlotReadBack() = default;
  // Rewinds the base plot file of `plot` and reads the base run; `dissolved_oxygen` then
  // views its oxygen profile. False when the file does not hold a complete run.
  virtual bool read_base(int plot, std::span<const float>& dissolved_oxygen) = 0;
  // Rewinds the sensitivity plot file of `plot` and reads its count record.
  virtual bool read_count(int plot) = 0;
  // Reads the next sensitivity run: the code index and value of its header, its oxygen profile.
  virtual bool read_run(int& code_index, float& value, std::span<const float>& dissolved_oxygen) = 0;
};

// A parameter set of the analysis as the table reads it.
struct TableSet {
  int runs = 0;        // its runs (0..8)
  int code_index = 0;  // its code's index (1..40)
};

// Writes the table of plot n to `table`. `sensdesc` holds the 40 parameter descriptions
// (element m-1 for code index m), `title` the deck title. A plot file that ends before the
// runs the sets call for stops the table with a message and counts an error.
void write_sensitivity_table(int n, PlotReadBack& plots, std::span<const TableSet> sets, std::span<const std::string> sensdesc,
            std::string_view title, Report& table, MessageSink* window, int& nerror);

}  // namespace halveron::model
