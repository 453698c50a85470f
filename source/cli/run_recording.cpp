#include "cli/run_recording.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/run_setup.h"
#include "engine/analysis/allocation_probability.h"
#include "engine/analysis/calibration.h"
#include "engine/analysis/global_sensitivity.h"
#include "engine/analysis/uncertainty_analysis.h"
#include "engine/check/deck_check.h"
#include "engine/deck/preferences.h"
#include "engine/files/file_names.h"
#include "engine/files/files.h"
#include "engine/network/network.h"
#include "engine/network/network_file.h"
#include "engine/record/run_record.h"
#include "cli/calibrate_arguments.h"
#include "halveron_revision.h"

namespace halveron::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNoRecord = "--no-record";
// Options whose value is a file the command writes, in the order that chooses the main output.
const std::string_view kOutputOptions[] = {"--csv", "--out", "--plot", "--profiles", "--samples", "--residuals"};

// The seed and number of runs a command uses when none is given, from its analysis's request.
struct Defaults {
  std::string_view command;
  std::optional<std::uint64_t> seed;
  std::optional<std::int64_t> runs;
};

// `sampled`: the command draws samples (an allocation does only when held to a probability).
Defaults defaults_of(std::string_view command, bool sampled) {
  if (command == "allocate" && sampled) {
    const engine::ProbabilityCriterion c;
    return {command, c.seed, static_cast<std::int64_t>(c.runs)};
  }
  if (command == "uncertainty") {
    const engine::UncertaintyRequest rq;
    return {command, rq.seed, static_cast<std::int64_t>(rq.runs)};
  }
  if (command == "sensitivity") return {command, engine::SensitivityRequest{}.seed, std::nullopt};
  if (command == "calibrate") return {command, engine::CalibrationRequest{}.seed, std::nullopt};
  return {command, std::nullopt, std::nullopt};
}

// The file of a value: FILE, or the FILE of NAME=FILE (a study's file for one deck or reach).
std::string file_of(const std::string& value, const std::string& folder) {
  const std::string path = engine::absolute_path(value, folder);
  const std::size_t eq = value.find('=');
  if (eq == std::string::npos || engine::is_regular_file(path) || !is_unit_name(value.substr(0, eq))) return path;
  return engine::absolute_path(value.substr(eq + 1), folder);
}

bool is_output_option(std::string_view name) {
  return std::find(std::begin(kOutputOptions), std::end(kOutputOptions), name) != std::end(kOutputOptions);
}

// The command line's words after the command's name, as option/value pairs (an empty option
// for a word that is no option's value). A word after an option is taken as its value unless
// it is an option itself, so a flag's next word (the deck) is taken both ways: as a path, the
// difference does not matter.
struct Word {
  std::string option;
  std::string value;
};

std::vector<Word> words_of(const std::vector<std::string>& words) {
  std::vector<Word> list;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const std::string& w = words[k];
    if (!w.starts_with("--")) {
      list.push_back({"", w});
      continue;
    }
    const std::size_t eq = w.find('=');
    if (eq != std::string::npos) {
      list.push_back({w.substr(0, eq), w.substr(eq + 1)});
    } else if (k + 1 < words.size() && !words[k + 1].starts_with("--")) {
      list.push_back({w, words[k + 1]});
      list.push_back({"", words[k + 1]});  // the deck after a flag
      ++k;
    } else {
      list.push_back({w, ""});
    }
  }
  return list;
}

std::string value_of(const std::vector<Word>& words, std::string_view option) {
  for (const Word& w : words) {
    if (w.option == option) return w.value;
  }
  return {};
}

std::string deck_of(const std::vector<Word>& words, const std::string& folder) {
  for (const Word& w : words) {
    if (w.option.empty() && engine::is_regular_file(engine::absolute_path(w.value, folder))) {
      return engine::absolute_path(w.value, folder);
    }
  }
  return {};
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file of sensitivity parameters beside a deck or a network (a network's apply to every reach).
void add_parameter_file(const std::string& deck, std::set<std::string>& inputs) {
  engine::FileNames names;
  names.datafile = deck;
  if (engine::derive_file_names(names, engine::folder_of(deck)) && engine::is_regular_file(names.senfile)) {
    inputs.insert(names.senfile);
  }
}

// The files a deck brings with it: its sensitivity file and its measured data; a network's decks.
void add_companions(const std::string& deck, std::set<std::string>& inputs) {
  const std::string text = read_text(deck);
  add_parameter_file(deck, inputs);
  if (engine::is_network_path(deck)) {
    std::vector<engine::Finding> findings;
    for (const engine::ReachStatement& r : engine::read_network_file(text, deck, findings).reaches) {
      const std::string path = engine::absolute_path(r.deck.text, engine::folder_of(deck));
      if (engine::is_regular_file(path)) {
        inputs.insert(path);
        add_companions(path, inputs);
      }
    }
    return;
  }
  const std::string measured = engine::measured_data_path(deck, text);
  if (!measured.empty() && engine::is_regular_file(measured)) inputs.insert(measured);
}

std::set<std::string> inputs_of(const std::vector<Word>& words, const std::string& folder) {
  std::set<std::string> inputs;
  for (const Word& w : words) {
    if (is_output_option(w.option) || w.option == "--out-dir" || w.value.empty()) continue;
    const std::string path = file_of(w.value, folder);
    if (!engine::is_regular_file(path)) continue;
    inputs.insert(path);
    if (w.option.empty()) add_companions(path, inputs);
  }
  const std::string ini = engine::absolute_path("halveron.ini", folder);
  if (value_of(words, "--ini").empty() && engine::is_regular_file(ini)) inputs.insert(ini);
  return inputs;
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::pair<std::string, std::string>> preferences_of(const std::vector<Word>& words,
                                                                const std::string& folder) {
  const std::string ini = value_of(words, "--ini");
  engine::Preferences prefs = engine::read_preferences(engine::absolute_path(ini.empty() ? "halveron.ini" : ini, folder), false);
  std::string error;
  for (const Word& w : words) {
    if (w.option == "--set") engine::apply_override(prefs, w.value, error);
  }
  std::vector<std::pair<std::string, std::string>> list;
  std::istringstream lines(engine::ini_text(prefs));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) list.emplace_back(trimmed(line.substr(0, eq)), trimmed(line.substr(eq + 1)));
  }
  return list;
}

// A file's identity: a file replaced by renaming has a new inode, one rewritten a new time.
struct Stamp {
  ino_t inode = 0;
  off_t size = 0;
  long long modified = 0;
  bool operator==(const Stamp&) const = default;
};

// The standard output and error redirected into a file of the folder are the shell's, not
// the command's.
bool is_standard_stream(const struct stat& file) {
  for (int fd : {1, 2}) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino) return true;
  }
  return false;
}

std::map<std::string, Stamp> snapshot(const std::set<std::string>& folders) {
  std::map<std::string, Stamp> files;
  for (const std::string& folder : folders) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
      struct stat st {};
      if (::stat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || is_standard_stream(st)) continue;
      files[e.path().string()] = {st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    }
  }
  return files;
}

std::string local_time(std::time_t t, const char* format) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

// Where the record goes: beside the report for `run`, else beside the first of --csv, --out,
// --plot, else beside the deck.
std::string record_place(const Command& command, const std::vector<Word>& words, const std::string& deck,
                         const std::string& folder) {
  if (std::string_view(command.name) != "run") {
    for (std::string_view option : {"--csv", "--out", "--plot"}) {
      const std::string value = value_of(words, option);
      if (!value.empty()) return engine::run_record_path(file_of(value, folder));
    }
    // The calibrated decks of a study: beside the first input's.
    const std::string dir = value_of(words, "--out-dir");
    if (!dir.empty() && !deck.empty()) {
      return engine::run_record_path(engine::absolute_path(fs::path(deck).stem().string() + ".calibrated.dat",
                                                           engine::absolute_path(dir, folder)));
    }
  }
  return deck.empty() ? std::string() : engine::run_record_path(deck);
}

}  // namespace

bool writes_run_record(const Command& command) {
  const std::string_view name = command.name;
  return name != "check" && name != "replay";
}

int run_recorded(const Command& command, int argc, char** argv, std::ostream& out, std::ostream& err) {
  std::vector<char*> kept(argv, argv + 2);
  bool record = true;
  for (int k = 2; k < argc; ++k) {
    if (argv[k] == kNoRecord) {
      record = false;
    } else {
      kept.push_back(argv[k]);
    }
  }
  const int count = static_cast<int>(kept.size());
  if (!record) return command.run(count, kept.data(), out, err);

  engine::RunRecord r;
  r.version = kVersion;
  r.revision = HALVERON_REVISION;
  r.arguments.assign(kept.begin(), kept.end());
  r.folder = current_folder();
  const std::vector<Word> words = words_of({r.arguments.begin() + 2, r.arguments.end()});
  const std::string deck = deck_of(words, r.folder);
  const std::string place = record_place(command, words, deck, r.folder);
  if (!place.empty() && !engine::may_hold_run_record(place)) {
    err << "halveron " << command.name << ": the run record " << place
        << " would replace a file that is not a run record (give --no-record or move the file)\n";
    return 2;
  }
  const std::time_t start = std::time(nullptr);
  r.started = local_time(start, "%Y-%m-%dT%H:%M:%S");
  const CommandClock clock = fix_command_clock(start);
  r.clock = clock.text;
  for (const std::string& p : inputs_of(words, r.folder)) {
    engine::RecordedFile f;
    std::string error;
    if (engine::describe_file(p, f, error)) r.inputs.push_back(f);
  }
  r.preferences = preferences_of(words, r.folder);
  const Defaults defaults = defaults_of(command.name, !value_of(words, "--probability").empty());
  const std::string seed = value_of(words, "--seed");
  const std::string runs = value_of(words, "--runs");
  if (!seed.empty()) {
    r.seeds.push_back(std::strtoull(seed.c_str(), nullptr, 10));
  } else if (defaults.seed) {
    r.seeds.push_back(*defaults.seed);
  }
  r.runs = runs.empty() ? defaults.runs : std::optional<std::int64_t>(std::strtoll(runs.c_str(), nullptr, 10));
  std::set<std::string> folders;
  if (!deck.empty()) folders.insert(engine::folder_of(deck));
  for (const Word& w : words) {
    if (is_output_option(w.option) && !w.value.empty()) folders.insert(engine::folder_of(file_of(w.value, r.folder)));
    if (w.option == "--out-dir" && !w.value.empty()) folders.insert(engine::absolute_path(w.value, r.folder));
  }
  const std::map<std::string, Stamp> before = snapshot(folders);

  const int status = command.run(count, kept.data(), out, err);
  release_command_clock();
  if (status == 2 || place.empty()) return status;
  for (const auto& [path, stamp] : snapshot(folders)) {
    const auto old = before.find(path);
    if (path == place || (old != before.end() && old->second == stamp)) continue;
    engine::RecordedFile f;
    std::string error;
    if (engine::describe_file(path, f, error)) r.outputs.push_back(f);
  }
  if (r.outputs.empty()) return status;
  r.ended = local_time(std::time(nullptr), "%Y-%m-%dT%H:%M:%S");
  std::string error;
  if (!engine::write_run_record(place, r, error)) err << "halveron " << command.name << ": " << error << '\n';
  return status;
}

}  // namespace halveron::cli
