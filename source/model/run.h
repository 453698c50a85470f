#pragma once
// What one model run reads and writes besides the model state: the deck stream,
// the report stream, the main window, and the values the caller hands in.

#include <array>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "model/table_columns.h"
#include "records/record.h"

namespace halveron::model {

// Receives the lines meant for the main window. The command line prints them;
// the desktop shell shows them.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void line(std::string_view text) = 0;
  virtual void clear() {}
};

// Collects lines in memory (tests, and callers that only need the text).
class CollectingSink : public MessageSink {
 public:
  void line(std::string_view text) override;
  void clear() override { text_.clear(); }
  const std::string& text() const { return text_; }  // every line ended by '\n'

 private:
  std::string text_;
};

// The output report: lines written through layouts into a buffer that is flushed to the
// file as it fills and on close. Without a file (in_memory) the whole text is kept.
class Report {
 public:
  Report() = default;
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  bool open(const std::string& path);  // create or replace; false when that fails
  void open_stream(std::FILE* file);   // into a file the caller keeps open and closes
  void open_in_memory();
  bool close();                        // false when any write or the close failed
  bool is_open() const { return file_ != nullptr || in_memory_; }
  bool failed() const { return failed_; }

  void write(const records::Layout& layout, std::initializer_list<records::Value> values = {});
  void write(const records::Layout& layout, std::span<const records::Value> values);
  void write_text(std::string_view lines);  // text already ended by '\n'
  const std::string& text() const { return buffer_; }  // in memory: everything written
  std::string take_text() { return std::move(buffer_); }

 private:
  void flush_if_full();
  std::FILE* file_ = nullptr;
  bool owned_ = true;
  bool in_memory_ = false;
  bool failed_ = false;
  std::string buffer_;
};

// Local date and time for the run stamp.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};
LocalTime local_time_now();

// The preferences a run copies into its report switches.
struct RunSwitches {
  bool listflag = true;   // echo the input data
  bool rptiflag = true;   // depth/width dependent calculations
  bool rptlflag = true;   // flow and wasteload inputs
  bool rptfflag = true;   // predicted flows and concentrations
  bool deciflag = false;  // decimal (true) or exponential report tables
};

// A point inflow the caller adds to a run (the outflow of a reach upstream), read as if a flow
// card and a card in each quality group had been typed with these values just before the
// group's STOP card, at full float precision.
struct AddedInflow {
  float mile = 0.0f;
  float flow = 0.0f;
  std::array<float, 14> concentration{};  // [1..13]: by the flag of the group (ModelState::modelled)
};

// Everything a run needs from its caller, and the run stamp it leaves.
struct Run {
  records::LineSource* deck = nullptr;
  Report* report = nullptr;
  MessageSink* window = nullptr;
  std::string datafile;  // the deck's path, for the report header
  std::string trace_path;  // where the flow trace ("temp.txt") goes; empty: not written
  std::string* trace_text = nullptr;  // set: the trace is kept here instead of written to a file
  std::string version = std::string(80, ' ');
  std::string orgname = std::string(80, ' ');
  RunSwitches switches;
  std::function<LocalTime()> clock = local_time_now;
  std::string runstamp = std::string(16, ' ');  // hh:mm mm/dd/yyyy of the last run
  TableColumns table_columns;                   // the report tables' reused columns
  std::span<const AddedInflow> added_inflows;   // usually none
};

// The one way a line reaches the report or the main window: one record through a layout to
// the report, the window (each line of the record as one window line), or both in order. The
// model's messages themselves are in messages.h.
void to_report(Run& run, const records::Layout& layout, std::initializer_list<records::Value> values = {});
void to_window(Run& run, const records::Layout& layout, std::initializer_list<records::Value> values = {});
void to_window(MessageSink* window, const records::Layout& layout, std::initializer_list<records::Value> values = {});
void report_then_window(Run& run, const records::Layout& layout, std::initializer_list<records::Value> values = {});
void window_then_report(Run& run, const records::Layout& layout, std::initializer_list<records::Value> values = {});

}  // namespace halveron::model
