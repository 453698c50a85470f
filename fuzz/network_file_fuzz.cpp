// The network file, from arbitrary bytes, as the network check reads it: every finding stands
// at a line and column of the text, and every statement kept names its reaches validly.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/network/network_file.h"

namespace engine = halveron::engine;

namespace {

void fail(const char* what) {
  std::fprintf(stderr, "network file: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<engine::Finding> findings;
  const engine::NetworkFile file = engine::read_network_file(text, "fuzz.net", findings);
  const int lines = static_cast<int>(file.lines.size());
  for (const engine::Finding& f : findings) {
    if (f.line < 1 || f.line > lines) fail("a finding beyond the lines");
    if (f.column < 1 || f.length < 1) fail("a finding without a column");
    if (f.card != file.lines[static_cast<std::size_t>(f.line - 1)]) fail("a finding shows another line");
  }
  for (const engine::ReachStatement& r : file.reaches)
    if (!engine::valid_reach_name(r.name.text) || r.deck.text.empty()) fail("a reach kept with a bad name or no deck");
  for (const engine::JoinStatement& j : file.joins)
    if (!engine::valid_reach_name(j.tributary.text) || !engine::valid_reach_name(j.main.text)) fail("a join kept with a bad name");
  return 0;
}
