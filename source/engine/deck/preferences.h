#pragma once
// The 38 preferences, named by their keys in the INI file, with their built-in defaults;
// reading and writing the INI file, and one-run overrides given as KEY=VALUE.

#include <string>
#include <string_view>

#include "model/run.h"
#include "records/record.h"

namespace halveron::engine {

struct Preferences {
  std::string lastfile;  // the deck loaded last; a path, kept whole
  bool warnflag = true;
  bool lablflag = true;
  bool plotflag = false;
  bool viewflag = true;
  bool overflag = true;
  bool titlflag = true;
  bool markflag = true;
  bool wsldflag = false;
  bool stndflag = true;
  bool dsatflag = true;
  bool sgmtflag = true;
  bool dateflag = true;
  bool cbarflag = true;
  bool listflag = true;
  bool rptiflag = true;
  bool rptfflag = true;
  bool rptlflag = true;
  bool rptcflag = true;
  bool sensflag = false;
  bool deciflag = false;
  bool grafflag = true;
  bool voutflag = false;
  bool vsenflag = false;
  bool fileflag = true;
  std::string predcolr = "bright red";  // colour names, at most 16 characters
  std::string markcolr = "bright red";
  std::string meascolr = "bright magenta";
  std::string stndcolr = "bright green";
  std::string dsatcolr = "bright cyan";
  std::string sgmtcolr = "bright blue";
  std::string rptiflg1 = "A";  // one character each
  std::string rptiflg2 = "A";
  std::string rptiflg3 = "A";
  std::string rptfflg1 = "A";
  std::string rptfflg2 = "A";
  std::string editor = "wordpad";
  int extnflag = 1;  // deck extension offered first: 1 .TXT, 2 .DAT, 3 .IN
};

// The 15 colour names of the colour lists, in their order.
extern const char* const kColourNames[15];

// The report switches a run copies from the preferences.
model::RunSwitches run_switches(const Preferences& p);

// Applies the lines of an INI file to `p`, which holds the values in force (usually the
// defaults): unknown keys and unusable values are ignored line by line.
void apply_ini(Preferences& p, records::LineSource& lines);

// The INI file text: 38 lines in key order.
std::string ini_text(const Preferences& p);

// Defaults, then the INI file at `inifile`. A missing file is created empty when
// `create_missing` is set (start-up of the desktop program), left alone otherwise.
Preferences read_preferences(const std::string& inifile, bool create_missing);

// Writes the INI file as a whole: to a temporary file beside it, renamed over the old one.
bool write_preferences(const Preferences& p, const std::string& inifile);

// Applies one "KEY=VALUE" override, the key without its padding blanks and the value as the
// INI file writes it. False, with the reason in `error`, for an unknown key or a bad value.
bool apply_override(Preferences& p, std::string_view key_value, std::string& error);

}  // namespace halveron::engine
