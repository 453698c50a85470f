#include "model/deck.h"

#include "model/messages.h"
#include "records/record.h"

namespace halveron::model {

bool read_card(ModelState& s, Run& run, std::string& into) {
  // The line buffer and `into` keep their capacity from card to card: no allocation per card.
  thread_local std::string line;
  while (run.deck != nullptr && run.deck->next(line)) {
    ++s.line_no;
    if (s.line_no == 1) records::drop_byte_order_mark(line);
    if (!line.empty() && line[0] == '!') continue;
    into.assign(std::string_view(line).substr(0, 80));
    into.resize(80, ' ');
    return true;
  }
  return false;
}

void unexpected_end(ModelState& s, Run& run, int& nerror) {
  ++nerror;
  messages::unexpected_end(run, s.line_no);
}

void ERROR(ModelState& s, Run& run, int& nerror) {
  ++nerror;
  messages::format_error(run, s.line_no, s.card);
}

int JKFND(int n_junctions, float section_length, float river_mile, float rm_upstream, float rm_downstream) {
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
