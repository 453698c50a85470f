#pragma once
// Everything the desktop program holds from start-up to exit: the graphics arrays, the
// preferences, the sensitivity parameter set, the shell variables and the last execution.

#include <functional>
#include <memory>
#include <string>

#include "graphics/graphics_state.h"
#include "engine/run/execution.h"
#include "graphics/units.h"
#include "model/run.h"
#include "records/record.h"
#include "shell/file_names.h"
#include "shell/preferences.h"
#include "shell/sensitivity_parameters.h"

namespace halveron::shell {

inline constexpr const char* kIniName = "halveron.ini";
inline constexpr const char* kVersionLine = "HALVERON Version 1.15";
inline constexpr const char* kOrganisation = "HALVERON Water Quality Modelling Project";

struct Application {
  Application() : graphics(std::make_unique<graphics::GraphicsState>()) { graphics::fill_unit_tables(*graphics); }

  std::unique_ptr<graphics::GraphicsState> graphics;  // what the plot window draws
  Preferences preferences;
  SensitivitySets parameters;

  // Shell variables.
  FileNames files;  // datafile, curdir and the derived names
  std::string start_folder;  // the current directory at start-up: where relative paths begin
  std::string inifile;
  std::string version = records::fixed(kVersionLine, 80);
  std::string orgname = records::fixed(kOrganisation, 80);

  // The last execution.
  std::shared_ptr<const engine::ExecutionResult> execution;
  int nerror = 0;
  std::string runstamp = std::string(16, ' ');  // time and date of the last run
  std::function<model::LocalTime()> clock;  // the run stamp's clock; empty: the local time
};

// The process's current directory, absolute: read by the front end, handed to the engine.
std::string current_folder();

// Start-up without windows: curdir is the current directory, the INI file lies in it, the
// preferences are read (a missing INI file is created empty when `create_ini`), and the
// deck loaded last, if any, is restored with its names (its directory becomes current).
void start_up(Application& app, bool create_ini);

// Load after the file dialog accepted `path`: the deck and its names, lastfile, and the INI
// file rewritten. False when the INI file could not be written (the deck is loaded all the same).
bool load_deck(Application& app, const std::string& path);

}  // namespace halveron::shell
