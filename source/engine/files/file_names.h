#pragma once
// The deck and the names derived from it: the report, the sensitivity parameter file, the
// sensitivity table and the base name of the kept plot files. Paths are kept whole: a cut
// path would name another file.

#include <string>

namespace halveron::engine {

struct FileNames {
  std::string datafile;  // full path of the loaded deck; empty when none is loaded
  std::string dirpart;   // directory of the deck, with leading and trailing '/'
  std::string namepart;  // file name without extension
  std::string extpart;   // extension with its point, cut to 4 characters; empty when none
  std::string curdir;    // the deck's folder once one is loaded (the process's current directory is never changed)
  std::string filetitl = "No Data File Loaded";  // namepart + extpart
  std::string basefile;  // curdir + '/' + namepart
  std::string outfile;   // basefile + ".out"
  std::string senfile;   // basefile + ".sen"
  std::string sntfile;   // basefile + ".snt"
};

// Derives every name from `names.datafile`, a relative one taken in `base` (the front end's
// current directory); the deck's folder becomes `curdir`. False when that folder does not
// exist (the names are derived all the same), or when the path is relative and `base` is not
// absolute (the names are cleared).
bool derive_file_names(FileNames& names, const std::string& base);

// No deck loaded: every name empty and the title "No Data File Loaded".
void clear_names(FileNames& names);

}  // namespace halveron::engine
