// halveron replay: a run record's command made again in a new folder, its outputs compared.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/run_setup.h"
#include "engine/files/files.h"
#include "engine/record/run_record.h"

namespace halveron::cli {

namespace fs = std::filesystem;

const char* const kReplayUsage =
    "usage: halveron replay RECORD.json [--dir DIR]\n"
    "  Checks that every input of the run record still has its recorded SHA-256 (exit 1\n"
    "  naming each that changed, before anything runs), copies the inputs into a new folder,\n"
    "  runs the recorded command there with the reports stamped at the recorded time, and\n"
    "  compares every output with the record. Exit status 0 when every output is equal, 1\n"
    "  listing those that differ, 2 for a bad command or record.\n"
    "    --dir DIR   the folder to replay in, new or empty (default: a new temporary folder)\n";

namespace {

// Where a recorded path lives in the replay's folder: under the record's folder at the same
// place, elsewhere under DIR/outside by its absolute path.
std::string relocated(const std::string& path, const std::string& from, const std::string& to) {
  // Works on the text of the paths alone, so it also serves outputs that do not exist yet. With
  // from /a/proj and to /tmp/r, /a/proj/out/x.csv is out/x.csv relative to the record and becomes
  // /tmp/r/out/x.csv. /data/q.obs gives a relative path starting with .. and becomes
  // /tmp/r/outside/data/q.obs.
  const fs::path p(path);
  const fs::path relative = p.lexically_relative(from);
  if (!relative.empty() && *relative.begin() != "..") return (fs::path(to) / relative).lexically_normal().string();
  return (fs::path(to) / "outside" / p.relative_path()).lexically_normal().string();
}

// Handles one word of the command. `--out=/a/proj/x.csv` is split at its first equals sign, the
// option name is kept and the value goes through this function again. In the form `--out
// /a/proj/x.csv` the path is a word of its own. Words that are not absolute paths, numbers and
// relative paths among them, stay as they are.
std::string relocated_word(const std::string& word, const std::string& from, const std::string& to) {
  if (word.starts_with("--")) {
    const std::size_t eq = word.find('=');
    if (eq == std::string::npos) return word;
    return word.substr(0, eq + 1) + relocated_word(word.substr(eq + 1), from, to);
  }
  return fs::path(word).is_absolute() ? relocated(word, from, to) : word;
}

bool replay_folder(const std::string& given, std::string& dir, std::string& error) {
  std::error_code ec;
  if (given.empty()) {
    std::string pattern = (fs::temp_directory_path(ec) / "halveron-replay-XXXXXX").string();
    // mkdtemp creates the folder and writes the chosen letters over the X's in place, so pattern
    // holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
      error = "cannot create a folder in " + fs::temp_directory_path(ec).string();
      return false;
    }
    dir = pattern;
    return true;
  }
  dir = engine::absolute_path(given, current_folder());
  // A folder that does not exist yet passes; one that exists must be an empty directory. A file
  // left from earlier could otherwise be taken for an output of this replay.
  if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec))) {
    error = dir + " is not a new or empty folder";
    return false;
  }
  fs::create_directories(dir, ec);
  // ec is tested and not the return value, because create_directories also returns false when the
  // folder is already there.
  if (ec) error = "cannot create the folder " + dir;
  return !ec;
}

// The SHA-256 of an output made in the replay's folder as if made where the record was: a
// report names its deck by path, so the replay's paths read as the recorded ones.
bool output_digest(const std::string& made, const std::string& from, const std::string& to, std::string& digest) {
  // Read as binary so that the digest covers the exact bytes. An output that was not made returns
  // false, which the caller counts as a difference.
  std::ifstream in(made, std::ios::binary);
  if (!in) return false;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string outside = to + "/outside";
  // The outside folder has to go first, since its path begins with the replay folder's.
  // /tmp/r/outside/data/q.obs becomes /data/q.obs; replacing /tmp/r first would turn it into
  // /a/proj/outside/data/q.obs and the digest would differ.
  for (const auto& [replay, recorded] : {std::pair{outside, std::string()}, std::pair{to, from}}) {
    // The search goes on behind the inserted text. If the recorded folder contains the replay
    // folder's path, starting again at the same place would find it for ever.
    for (std::size_t at = text.find(replay); at != std::string::npos; at = text.find(replay, at + recorded.size())) {
      text.replace(at, replay.size(), recorded);
    }
  }
  digest = engine::sha256_hex(text);
  return true;
}

}  // namespace

int replay_command(int argc, char** argv, std::ostream& out, std::ostream& err) {
  static const OptionSpec kOptions[] = {{"--dir", Arity::single}};
  Arguments args;
  std::string error;
  engine::RunRecord record;
  if (!parse_arguments(argc, argv, kOptions, args, error) ||
      !engine::read_run_record_file(engine::absolute_path(args.deck, current_folder()), record, error)) {
    err << "halveron replay: " << error << '\n';
    return 2;
  }
  bool changed = false;
  // The loop does not stop at the first mismatch, so each changed input is named. A file that
  // cannot be described counts as changed too.
  for (const engine::RecordedFile& input : record.inputs) {
    engine::RecordedFile now;
    if (!engine::describe_file(input.path, now, error) || now.sha256 != input.sha256) {
      err << "halveron replay: input changed since the record: " << input.path << '\n';
      changed = true;
    }
  }
  if (changed) return 1;
  model::LocalTime clock;
  std::string dir;
  // The clock is tested first, so a bad one leaves no new folder behind. It sets no error text,
  // and the empty error is what selects the message about the clock.
  if (!clock_value(record.clock, clock) || !replay_folder(args.value("--dir"), dir, error)) {
    err << "halveron replay: " << (error.empty() ? "the record's clock '" + record.clock + "' is not a time" : error)
        << '\n';
    return 2;
  }
  out << "halveron replay: replaying in " << dir << '\n';
  for (const engine::RecordedFile& input : record.inputs) {
    const std::string copy = relocated(input.path, record.folder, dir);
    std::error_code ec;
    fs::create_directories(fs::path(copy).parent_path(), ec);
    // Overwriting lets an input that is listed twice be copied twice; the folder was empty, so
    // only this loop's own copies can be replaced.
    if (!fs::copy_file(input.path, copy, fs::copy_options::overwrite_existing, ec)) {
      err << "halveron replay: cannot copy " << input.path << " to " << copy << '\n';
      return 1;
    }
  }
  // The folders the command wrote in were there when it ran (an --out-dir, say).
  for (const engine::RecordedFile& output : record.outputs) {
    std::error_code ec;
    fs::create_directories(fs::path(relocated(output.path, record.folder, dir)).parent_path(), ec);
  }
  std::vector<std::string> words;
  // The recorded arguments must begin with the program name, because command_line takes the
  // command from the second word.
  for (const std::string& w : record.arguments) words.push_back(relocated_word(w, record.folder, dir));
  words.push_back("--no-record");
  std::vector<char*> replay_argv;
  // Pointers are taken only after the last word is added: growing the vector could move the
  // strings and leave the pointers dangling.
  for (std::string& w : words) replay_argv.push_back(w.data());
  // The replay state covers just this one call and is ended before the outputs are compared.
  replay_in(dir, clock, record.folder);
  const int status = command_line(static_cast<int>(replay_argv.size()), replay_argv.data(), out, err);
  end_replay();
  // Only a malformed command ends the replay here. A status of 1 goes on to the comparison, since
  // the recorded run may have ended the same way, and the outputs decide.
  if (status == 2) return 1;
  int differ = 0;
  for (const engine::RecordedFile& output : record.outputs) {
    const std::string made = relocated(output.path, record.folder, dir);
    std::string digest;
    if (!output_digest(made, record.folder, dir, digest) || digest != output.sha256) {
      err << "halveron replay: differs: " << made << " (recorded " << output.path << ")\n";
      ++differ;
    }
  }
  if (differ != 0) return 1;
  out << "halveron replay: all " << record.outputs.size() << " outputs equal\n";
  return 0;
}

}  // namespace halveron::cli
