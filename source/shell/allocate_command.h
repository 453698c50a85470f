#pragma once
// `halveron allocate`: the largest concentrations of named point loads for which the DO
// meets its standard everywhere, printed, and written as a deck, a CSV table and a graph.

#include <iosfwd>

namespace halveron::shell {

// argv[1] is "allocate"; returns the exit status (0 done, 1 no allocation, 2 a bad request).
int allocate_command(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace halveron::shell
