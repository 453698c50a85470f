// INI files that no one wrote on purpose: start-up reads them without harm, and the file the
// program writes back reads, at the next start-up, to the same preferences.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/preferences.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using halveron::shell::read_preferences;
using halveron::shell::ini_text;
using halveron::shell::Preferences;
using halveron::shell::write_preferences;

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("robust_ini_" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
  std::string put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  }
};

TEST(RobustIni, StrayBytesNeverReachAPreference) {
  struct Case {
    const char* what;
    std::string bytes;
    bool (*holds)(const Preferences&);
  };
  const Case cases[] = {
      // Found by the fuzzer: the CR left by a doubled line end became the colour's name.
      {"a colour line ended by CR CR LF", "sgmtcolr\xbc\r\r"s,
       [](const Preferences& p) { return p.sgmtcolr == "bright blue"; }},
      {"a deck path ended by CR CR LF", "lastfile=/data/river.dat\r\r\n",
       [](const Preferences& p) { return p.lastfile == "/data/river.dat"; }},
      {"a flag ended by CR CR LF", "plotflag=T\r\r\nlistflag=F\r\r\n",
       [](const Preferences& p) { return p.plotflag && !p.listflag; }},
      {"an editor ended by CRs and blanks", "editor  =kate \r \r\r\n", [](const Preferences& p) { return p.editor == "kate"; }},
      // Found by the fuzzer: a colour of blanks with a byte beyond column 16 became empty.
      {"a colour blank in its 16 columns", "predcolr=" + std::string(20, ' ') + "x\n",
       [](const Preferences& p) { return p.predcolr == "bright red"; }},
      {"NUL bytes", "predcolr=\0black\n\0\0\0\nsensflag=T\n"s,
       [](const Preferences& p) { return p.sensflag && p.predcolr.size() == 6; }},
      {"binary garbage", "\x7f\x45\x4c\x46\x02\x01\x01\x00\xff\xfe\n\x89PNG\r\n\x1a\n"s,
       [](const Preferences& p) { return ini_text(p) == ini_text(Preferences{}); }},
      {"a line of 50 MB", "editor  =" + std::string(50u << 20, 'e') + "\nsensflag=T\n",
       [](const Preferences& p) { return p.editor.size() == 200 && p.sensflag; }},
      {"tabs for blanks", "warnflag=\tF\nextnflag=\t2\n", [](const Preferences& p) { return p.warnflag && p.extnflag == 1; }},
      // The file dialog offers three extensions; another digit would choose none of them.
      {"extension digits outside 1 to 3", "extnflag=9\nextnflag=0\nextnflag=-\n",
       [](const Preferences& p) { return p.extnflag == 1; }},
      {"an empty file", "", [](const Preferences& p) { return ini_text(p) == ini_text(Preferences{}); }},
  };
  Scratch scratch;
  for (const Case& c : cases) {
    const std::string path = scratch.put("halveron.ini", c.bytes);
    const Preferences read = read_preferences(path, false);
    EXPECT_TRUE(c.holds(read)) << c.what;
    ASSERT_TRUE(write_preferences(read, path)) << c.what;
    EXPECT_EQ(ini_text(read_preferences(path, false)), ini_text(read)) << c.what << ": the written file reads back differently";
  }
}

TEST(RobustIni, AFileThatCannotBeReadOrWritten) {
  Scratch scratch;
  // A directory where the INI file should be: the defaults, and no file can replace it.
  fs::create_directories(scratch.dir / "halveron.ini");
  const std::string dir_path = (scratch.dir / "halveron.ini").string();
  EXPECT_EQ(ini_text(read_preferences(dir_path, true)), ini_text(Preferences{}));
  EXPECT_FALSE(write_preferences(Preferences{}, dir_path));
  EXPECT_TRUE(fs::is_directory(dir_path));
  // A directory that is a file: nothing can be created beneath it.
  const std::string blocked = scratch.put("plain", "x") + "/halveron.ini";
  EXPECT_EQ(ini_text(read_preferences(blocked, true)), ini_text(Preferences{}));
  EXPECT_FALSE(write_preferences(Preferences{}, blocked));
}

}  // namespace
