/*
 * Looks up a deck's group code in the constituent table, in row order.
 */
#include "model/constituents.h"

#include "records/record.h"

namespace halveron::model {

const Constituent* find_constituent(std::string_view group_code) {
  for (const Constituent& c : kConstituents) {
    for (std::string_view code : c.codes) {
      // An empty spare code, once padded, would match a blank group code.
      if (!code.empty() && group_code == records::fixed(code, 4)) return &c;
    }
  }
  return nullptr;
}

}  // namespace halveron::model
