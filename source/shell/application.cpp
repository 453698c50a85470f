#include "shell/application.h"

#include "engine/files/files.h"

namespace halveron::shell {

void start_up(Application& app, bool create_ini) {
  app.files.curdir = engine::current_directory();
  app.inifile = app.files.curdir + (app.files.curdir == "/" ? "" : "/") + kIniName;
  app.preferences = GETPREF(app.inifile, create_ini);
  if (app.preferences.lastfile.empty()) {
    clear_names(app.files);
  } else {
    app.files.datafile = app.preferences.lastfile;
    NAMEFILES(app.files);
  }
}

bool load_deck(Application& app, const std::string& path) {
  app.files.datafile = path;
  NAMEFILES(app.files);
  app.preferences.lastfile = app.files.datafile;
  return SETPREF(app.preferences, app.inifile);
}

}  // namespace halveron::shell
