/*
 * Words the model's diagnostics and sends each to the window, the report or both. Each function
 * pairs a fixed layout with the values that fill it, in the order of the layout's fields, so a
 * changed field needs its argument changed too. Nothing here counts errors or stops a run: the
 * caller raises its own error count where the condition is one, and decides whether to go on.
 */
#include "model/messages.h"

namespace halveron::model::messages {

using records::layout;

// The number is that of the last line read, comment lines included; a deck with no lines gives 0.
void unexpected_end(Run& run, int line_no) {
  window_then_report(run, layout("(' ***** UNEXPECTED END OF INPUT FILE AFTER LINE NUMBER ',I5)"), {line_no});
}

void format_error(Run& run, int line_no, std::string_view card) {
  window_then_report(run, layout("(' ***** FORMAT ERROR AT LINE NUMBER ',I3,':',A60)"), {line_no, card.substr(0, 60)});
}

void too_many_sections(Run& run, int capacity) {
  report_then_window(run, layout("(' ***** NUMBER OF SECTIONS EXCEEDS MAXIMUM DIMENSION OF ',I4)"), {capacity});
}

void invalid_network(Run& run, std::string_view reason) {
  report_then_window(run, layout("(' ***** INVALID NETWORK: ',A)"), {reason});
}

void group_not_valid(Run& run, std::string_view code, int line_no) {
  report_then_window(run, layout("(' ***** PARAMETER ',A4,' AT LINE NO.',I3,' IS NOT VALID')"), {code, line_no});
}

void data_code_does_not_exist(Run& run, std::string_view code, int line_no) {
  report_then_window(run, layout("(' ***** DATA CODE ',A8,' AT LINE NO.',I3,' DOES NOT EXIST')"), {code, line_no});
}

void data_code_has_no_lines(Run& run, std::string_view code, int line_no) {
  report_then_window(run, layout("(' ***** DATA CODE ',A8,' AT LINE NO.',I3,' HAS NO DATA LINES')"), {code, line_no});
}

// The limit of 1000 is part of the text, unlike the capacity passed to too_many_sections, so
// changing the limit means editing this layout as well.
void data_code_has_too_many_lines(Run& run, std::string_view code, int line_no) {
  report_then_window(run, layout("(' ***** DATA CODE ',A8,' AT LINE NO.',I3,' HAS MORE THAN 1000 DATA LINES')"),
                     {code, line_no});
}

void invalid_reaeration_equation(Run& run, int number) {
  report_then_window(run, layout("(' ***** INVALID REAERATION EQUATION SELECTED: ',I4)"), {number});
}

// The number may also be the headwater element, whose index is the junction count.
void zero_flow_with_negative_exponent(Run& run, int channel) {
  report_then_window(run, layout("(' ***** ZERO FLOW WITH NEGATIVE EXPONENT IN CHANNEL ',I4)"), {channel});
}

void zero_geometry(Run& run, std::string_view what, int junction) {
  report_then_window(run, layout("(' ***** ZERO ',A,' IN JUNCTION ',I3)"), {what, junction});
}

// The caller then adds 0 days for this junction, so the cumulative time from upstream carries on
// unchanged.
void zero_flow_no_travel_time(Run& run, int junction) {
  report_then_window(run, layout("(' ***** ZERO FLOW AT JUNCTION ',I4,': TRAVEL TIME NOT COMPUTED')"), {junction});
}

void salinity_too_high(Run& run, int largest_ppt, int junction) {
  report_then_window(run, layout("(' ***** SALINITY ABOVE',I3,' PPT AT JUNCTION',I5,': OXYGEN SATURATION NOT COMPUTED')"),
                     {largest_ppt, junction});
}

void invalid_reaeration_option(Run& run, int option) {
  report_then_window(run, layout("(' ***** INVALID REAERATION OPTION (',I2,') SPECIFIED')"), {option});
}

void zero_oxygen_saturation(Run& run, int junction) {
  report_then_window(run, layout("(' ***** ZERO OXYGEN SATURATION AT JUNCTION ',I4,': REAERATION NOT CORRECTED')"),
                     {junction});
}

void inflow_does_not_match(Run& run, std::string_view group, float mile, int junction) {
  report_then_window(run, layout("(' ***** THE INFLOW READ FOR ',A,' AT RIVER MILE ',F7.2,' (JUNCTION',I4,') IN THE QUALITY INPUT DOES NOT MATCH THE HYDRAULIC INPUT')"),
                     {group, mile, junction});
}

// Goes to the report only. It gives the junction that zero_divisor's text sends the reader to the
// output file for, so the two belong together.
void zero_pivot(Run& run, int junction) { to_report(run, layout("(1X,' ***** DVD IS ZERO AT JUNCTION',I5)"), {junction}); }

void zero_divisor(Run& run, std::string_view group) {
  report_then_window(run, layout("(' ***** ZERO DIVISOR IN ',A4,' SOLUTION MATRIX. SEE OUTPUT FILE FOR EXACT LOCATION')"),
                     {group});
}

void numeric_overflow(Run& run, std::string_view quantity, int junction) {
  report_then_window(run, layout("(' ***** NUMERIC OVERFLOW IN ',A,' AT JUNCTION',I5)"), {quantity, junction});
}

// Forwards to the overload below, which needs only a window and so serves callers that have no
// Run.
void progress(Run& run, std::string_view text) { progress(run.window, text); }

void progress(MessageSink* window, std::string_view text) { to_window(window, layout("(5X,A)"), {text}); }

void cannot_write_file(MessageSink* window, std::string_view path) {
  to_window(window, layout("(' ***** CANNOT WRITE FILE ',A)"), {path});
}

// The table being written gets the line as well as the window, so the incomplete output itself
// says why it stops.
void table_incomplete(Report& table, MessageSink* window) {
  static const auto& L = layout("(' ***** PLOT DATA FILE ENDS BEFORE THE SENSITIVITY TABLE IS COMPLETE')");
  table.write(L);
  to_window(window, L);
}

// Hands back the layout instead of writing it: the caller picks the destination and supplies the
// path for the A field.
const records::Layout& input_would_be_overwritten() {
  return layout("(' ***** INPUT FILE WOULD BE OVERWRITTEN: ',A)");
}

}  // namespace halveron::model::messages
