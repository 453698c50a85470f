#pragma once
// Moved to the engine, which the command line uses without Qt; the shell keeps its names.
#include "engine/run/profiles.h"

namespace halveron::shell {
using engine::profiles_csv;
}  // namespace halveron::shell
