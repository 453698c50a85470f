#include "shell/file_names.h"

#include "platform/file_system.h"

namespace halveron::shell {

namespace {

std::string joined(const std::string& directory, const std::string& name) {
  // A deck in the root directory gives "/name", not "//name", which POSIX leaves undefined.
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

}  // namespace

bool NAMEFILES(FileNames& names) {
  names.datafile = platform::absolute_path(names.datafile);
  const std::size_t slash = names.datafile.rfind('/');
  const std::string directory = names.datafile.substr(0, slash + 1);
  const std::string file = names.datafile.substr(slash + 1);
  // The extension starts at the last point; a leading point (".deck") belongs to the name.
  const std::size_t point = file.rfind('.');
  const bool has_extension = point != std::string::npos && point > 0;
  names.dirpart = directory;
  names.namepart = has_extension ? file.substr(0, point) : file;
  names.extpart = has_extension ? file.substr(point, 4) : std::string();

  const bool entered = platform::change_directory(directory.empty() ? "/" : directory);
  names.curdir = platform::current_directory();
  names.filetitl = names.namepart + names.extpart;
  names.basefile = joined(names.curdir, names.namepart);
  names.outfile = names.basefile + ".out";
  names.senfile = names.basefile + ".sen";
  names.sntfile = names.basefile + ".snt";
  return entered;
}

void clear_names(FileNames& names) {
  const std::string curdir = names.curdir;
  names = FileNames{};
  names.curdir = curdir;
}

}  // namespace halveron::shell
