#pragma once
// Moved to the engine, which the command line uses without Qt; the shell keeps its names.
#include "engine/files/file_names.h"

namespace halveron::shell {
using engine::clear_names;
using engine::FileNames;
using engine::derive_file_names;
}  // namespace halveron::shell
