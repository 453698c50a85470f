#pragma once
// The model's messages: every " *****" line and progress line a run writes, each with its
// layout and the order in which it goes to the report and the main window. The callers count
// the errors (some messages are no error, one error can be counted more than once).

#include <string_view>

#include "model/run.h"

namespace halveron::model::messages {

// Reading the deck: window, then report.
void unexpected_end(Run& run, int line_no);
void format_error(Run& run, int line_no, std::string_view card);  // the card's first 60 columns

// The network card and the group codes: report, then window.
void too_many_sections(Run& run, int capacity);
void invalid_network(Run& run, std::string_view reason);
void group_not_valid(Run& run, std::string_view code, int line_no);

// The DATA group: report, then window.
void data_code_does_not_exist(Run& run, std::string_view code, int line_no);
void data_code_has_no_lines(Run& run, std::string_view code, int line_no);
void data_code_has_too_many_lines(Run& run, std::string_view code, int line_no);
void invalid_reaeration_equation(Run& run, int number);

// The FLOW group: report, then window.
void zero_flow_with_negative_exponent(Run& run, int channel);
void zero_geometry(Run& run, std::string_view what, int junction);  // what: DEPTH or WIDTH
void zero_flow_no_travel_time(Run& run, int junction);

// The DO group's saturation and reaeration: report, then window.
void salinity_too_high(Run& run, int largest_ppt, int junction);
void invalid_reaeration_option(Run& run, int option);
void zero_oxygen_saturation(Run& run, int junction);

// Quality inputs and the solve.
void inflow_does_not_match(Run& run, std::string_view group, float mile, int junction);  // report, window
void zero_pivot(Run& run, int junction);                 // report only
void zero_divisor(Run& run, std::string_view group);     // report, then window

// The numeric check: report, then window.
void numeric_overflow(Run& run, std::string_view quantity, int junction);

// Progress lines of the main window ("..... X COMPLETE").
void progress(Run& run, std::string_view text);
void progress(MessageSink* window, std::string_view text);

// The execution's files and the sensitivity table: window only unless a table is named.
void cannot_write_file(MessageSink* window, std::string_view path);
void table_incomplete(Report& table, MessageSink* window);  // table, then window

// The layout of the refusal to write over the input deck, for the execution and the dialog
// that each send it their own way: " ***** INPUT FILE WOULD BE OVERWRITTEN: <path>".
const records::Layout& input_would_be_overwritten();

}  // namespace halveron::model::messages
