#pragma once
// Moved to the engine, which the command line uses without Qt; the shell keeps its names.
#include "engine/deck/preferences.h"

namespace halveron::shell {
using engine::apply_ini;
using engine::apply_override;
using engine::read_preferences;
using engine::ini_text;
using engine::kColourNames;
using engine::Preferences;
using engine::run_switches;
using engine::write_preferences;
}  // namespace halveron::shell
