/*
 * Restores the folder, the preferences and the last deck in that order at start-up, and records
 * each newly loaded deck for the next start.
 */
#include "shell/application.h"

#include <filesystem>

#include "engine/files/files.h"

namespace halveron::shell {

std::string current_folder() {
  std::error_code ec;
  // With an error code the call gives an empty path on failure instead of throwing.
  return std::filesystem::current_path(ec).string();
}

void start_up(Application& app, bool create_ini) {
  app.start_folder = current_folder();
  app.files.curdir = app.start_folder;
  // The root folder already ends in a slash, so none is added.
  app.inifile = app.files.curdir + (app.files.curdir == "/" ? "" : "/") + kIniName;
  app.preferences = read_preferences(app.inifile, create_ini);
  if (app.preferences.lastfile.empty()) {
    clear_names(app.files);
  } else {
    app.files.datafile = app.preferences.lastfile;
    derive_file_names(app.files, app.start_folder);
  }
}

bool load_deck(Application& app, const std::string& path) {
  app.files.datafile = path;
  derive_file_names(app.files, app.start_folder);
  app.preferences.lastfile = app.files.datafile;
  return write_preferences(app.preferences, app.inifile);
}

}  // namespace halveron::shell
