#pragma once
// A finding of the deck checker and the text it was found in: what the checks of every file
// produce and what the front ends show.

#include <string>

namespace halveron::engine {

enum class Severity { error, warning, note };  // a note: what the program will do, nothing wrong

struct Finding {
  std::string file;  // the file's name as the check was given it
  int line = 1;      // 1-based line of the file
  int column = 1;    // 1-based first column the finding is about
  int length = 1;    // columns under the caret, at least 1
  Severity severity = Severity::error;
  std::string message;
  std::string card;  // the line as the file holds it, without its line end
};

// A text and the name its findings carry.
struct CheckedText {
  std::string name;
  std::string text;
};

}  // namespace halveron::engine
