#pragma once
// Checking a deck without running it: every problem the deck, its measured-data file and
// its sensitivity parameter file hold, each at the line and columns where the engineer
// must act, read with the same card layouts and code tables as the model.
//
// engine/check: the deck checker. check_deck and check_files (this header) are the way in; the
// three checks, one per file (check_passes.h), share the helpers of check_support.h. In: the
// texts or paths of a deck and its companion files; out: findings. Nothing here runs the model.

#include <optional>
#include <string>
#include <vector>

#include "engine/check/findings.h"

namespace halveron::model {
struct ParsedDeck;
}

namespace halveron::engine {

struct CheckInput {
  CheckedText deck;
  std::optional<CheckedText> measured;     // the measured-data file, when there is one
  std::optional<CheckedText> sensitivity;  // the sensitivity parameter file, when there is one
};

// Every finding, in the order of the files (deck, measured data, sensitivity) and lines.
std::vector<Finding> check_deck(const CheckInput& input);

// The measured-data file a deck names: columns 1-30 of the line the model reads after its
// HALT card (not the first line that starts with HALT), trailing blanks removed; empty when it
// names none. Every front end and the execution take the name from here; the second form from
// the deck as the model has read it already.
std::string measured_data_name(const std::string& deck_text);
std::string measured_data_name(const model::ParsedDeck& deck);

// The path of that file: as written when absolute, else in the deck's folder. Empty when the
// deck names none, or names a relative one and `deck_path` is empty (a deck held as text only).
std::string measured_data_path(const std::string& deck_path, const std::string& deck_text);

// What the check of files on disk needs besides the deck's path: files given explicitly
// replace the ones the deck brings (the line after HALT, the deck's name with .sen).
struct CheckFiles {
  std::string deck;
  std::string measured;     // empty: the file named after HALT, in the deck's folder
  std::string sensitivity;  // empty: the deck's name with .sen, when that file exists
  std::optional<std::string> deck_text;  // the deck as held in memory, instead of reading `deck`
  bool with_measured = true;     // false: no measured-data file is checked
  bool with_sensitivity = true;  // false: no sensitivity parameter file is checked
};

// Reads the files (never writes any) and checks them, the findings added to `findings`. False,
// with the reason in `error`, when the deck or a file given explicitly cannot be read.
bool check_files(const CheckFiles& files, std::vector<Finding>& findings, std::string& error);

int count(const std::vector<Finding>& findings, Severity severity);

// "FILE:LINE:COLUMN: error|warning: message", the card, a caret line under the columns;
// then one summary line.
std::string format_text(const std::vector<Finding>& findings, const std::string& deck_name);

// The findings as a JSON list of objects {file, line, column, length, severity, message, card}.
std::string format_json(const std::vector<Finding>& findings);

}  // namespace halveron::engine
