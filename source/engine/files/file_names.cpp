#include "engine/files/file_names.h"

#include <filesystem>
#include <system_error>

#include "engine/files/files.h"

namespace halveron::engine {

bool derive_file_names(FileNames& names, const std::string& base) {
  const std::string given = names.datafile;
  names.datafile = absolute_path(given, base);
  if (names.datafile.empty() && !given.empty()) {
    clear_names(names);
    return false;
  }
  const std::size_t slash = names.datafile.rfind('/');
  const std::string directory = names.datafile.substr(0, slash + 1);
  const std::string file = names.datafile.substr(slash + 1);
  // The extension starts at the last point; a leading point (".deck") belongs to the name.
  const std::size_t point = file.rfind('.');
  const bool has_extension = point != std::string::npos && point > 0;
  names.dirpart = directory;
  names.namepart = has_extension ? file.substr(0, point) : file;
  names.extpart = has_extension ? file.substr(point, 4) : std::string();

  // The deck's folder as the system resolves it (links followed), without changing the
  // current directory of the process.
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::canonical(directory.empty() ? "/" : directory, ec);
  const bool found = !ec && std::filesystem::is_directory(folder, ec);
  names.curdir = found ? folder.string() : absolute_path(directory.empty() ? "/" : directory, "/");
  names.filetitl = names.namepart + names.extpart;
  names.basefile = joined(names.curdir, names.namepart);
  names.outfile = names.basefile + ".out";
  names.senfile = names.basefile + ".sen";
  names.sntfile = names.basefile + ".snt";
  return found;
}

void clear_names(FileNames& names) {
  const std::string curdir = names.curdir;
  names = FileNames{};
  names.curdir = curdir;
}

}  // namespace halveron::engine
