#include "model/deck.h"

#include "model/messages.h"
#include "records/record.h"

namespace halveron::model {

bool read_card(records::LineSource* lines, int& line_no, std::string& into) {
  // The line buffer and `into` keep their capacity from card to card: no allocation per card.
  thread_local std::string line;
  while (lines != nullptr && lines->next(line)) {
    ++line_no;
    if (line_no == 1) records::drop_byte_order_mark(line);
    if (!line.empty() && line[0] == '!') continue;
    into.assign(std::string_view(line).substr(0, 80));
    into.resize(80, ' ');
    return true;
  }
  return false;
}

bool read_card(ModelState& s, Run& run, std::string& into) { return read_card(run.deck, s.line_no, into); }

bool reach_end(const ReadEnd& end, ModelState& s, Run& run, int& nerror) {
  s.line_no = end.line_no;
  s.card = end.card;
  switch (end.stop) {
    case ReadStop::closed:
      return true;
    case ReadStop::unexpected_end:
      unexpected_end(s, run, nerror);
      break;
    case ReadStop::format_error:
      report_format_error(s, run, nerror);
      break;
    case ReadStop::unknown_data_code:
      ++nerror;
      messages::data_code_does_not_exist(run, end.code, end.code_line);
      break;
    case ReadStop::data_code_without_lines:
      ++nerror;
      messages::data_code_has_no_lines(run, end.code, end.code_line);
      break;
    case ReadStop::data_code_with_too_many_lines:
      ++nerror;
      messages::data_code_has_too_many_lines(run, end.code, end.code_line);
      break;
    case ReadStop::invalid_group:
      ++nerror;
      messages::group_not_valid(run, end.code, end.code_line);
      break;
  }
  return false;
}

void unexpected_end(ModelState& s, Run& run, int& nerror) {
  ++nerror;
  messages::unexpected_end(run, s.line_no);
}

void report_format_error(ModelState& s, Run& run, int& nerror) {
  ++nerror;
  messages::format_error(run, s.line_no, s.card);
}

int junction_at_mile(int n_junctions, float section_length, float river_mile, float rm_upstream, float rm_downstream) {
  // The ends win over the rounding, so a mile far outside the reach never reaches the conversion.
  if (river_mile > rm_upstream) return n_junctions;
  if (river_mile < rm_downstream) return 1;
  // Truncation toward zero of the section count plus one half: a mile halfway goes upstream.
  float sections = (river_mile - rm_downstream) / section_length + 0.5f;
  // A count that is not a number (a section length of 0) or out of range never reaches the conversion.
  if (!(sections < static_cast<float>(n_junctions))) return n_junctions;
  if (!(sections >= 0.0f)) return 1;
  return static_cast<int>(sections) + 1;
}

}  // namespace halveron::model
