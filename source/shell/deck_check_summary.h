#pragma once
// The check of a deck as the desktop program shows it after Load: a summary line and the
// first findings in the main window, the full list in a text file of the program's own.

#include <string>

#include "model/run.h"

namespace halveron::shell {

inline constexpr int kFindingsShown = 5;

// Checks `deck` with its measured-data and sensitivity files, writes the summary and the
// first findings to `window`, and the full list (when there is a finding) into a new file
// with a unique name in `folder`, never over an existing one. Returns that file's path, or
// an empty text when no file was written. A deck that does not exist gives no line.
std::string show_deck_check(const std::string& deck, model::MessageSink& window, const std::string& folder);

}  // namespace halveron::shell
