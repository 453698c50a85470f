/*
 * Plans which calibrated decks and network files are written, tests that the decks can take the
 * fitted codes, and stages the finished texts. plan_calibrated turns the arguments into a list of
 * CalibratedFile entries, and the other public functions walk that list, so it has to succeed
 * first. The entries hold indexes into the study, so the same study must be passed throughout. An
 * entry with unit -1 takes the network path, and one with a unit index takes the deck path.
 * can_write_calibrated needs the parameters but no result, so it can run before the fit.
 */
#include "cli/calibrated_outputs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "cli/run_setup.h"
#include "engine/files/files.h"
#include "engine/network/network_file.h"

namespace halveron::cli {

namespace {

namespace fs = std::filesystem;

std::string folded(std::string_view text) {
  std::string f(text);
  // The cast to unsigned char matters: std::toupper is undefined for a negative char, which a
  // non-ASCII letter can be.
  for (char& c : f) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return f;
}

// Drops the folder and the last extension only: runs/a.b.dat with .dat gives a.b.calibrated.dat.
std::string calibrated_name(const std::string& path, const char* extension) {
  return fs::path(path).stem().string() + ".calibrated" + extension;
}

// Where --out NAME=FILE puts member `m`, if it does: the path and the words given.
const NamedFile* named_output(const CalibrateArguments& a, const engine::StudyMember& m) {
  for (const NamedFile& f : a.out_of) {
    // Names match without regard to case, and the first match wins. The pointer leads into
    // `a.out_of`, so it holds only while the arguments live.
    if (folded(f.name) == folded(m.name)) return &f;
  }
  return nullptr;
}

// plan_calibrated looks up names from the members' side, where a mistyped NAME would simply match
// nothing. This check goes the other way and turns such a NAME into an error.
bool names_known(const engine::Study& study, const CalibrateArguments& a, std::string& error) {
  for (const NamedFile& f : a.out_of) {
    const bool known = std::any_of(study.members().begin(), study.members().end(),
                                   [&](const engine::StudyMember& m) { return folded(m.name) == folded(f.name); });
    if (!known) {
      error = "--out " + f.name + "=" + f.path + ": the study has no deck or network named " + f.name +
              " (a network's reaches are written beside its file)";
      return false;
    }
  }
  return true;
}

// The network file and its reaches' decks, in the folder of the network file.
void plan_network(const engine::Study& study, int member, const std::string& path, const std::string& shown,
                  std::vector<CalibratedFile>& plan) {
  plan.push_back({member, -1, path, shown});
  // The folder is taken twice so that both forms of each reach's path stay in step: the absolute
  // one for writing and the shown one for messages.
  const fs::path folder = fs::path(path).parent_path(), shown_folder = fs::path(shown).parent_path();
  for (int u = 0; u < study.size(); ++u) {
    if (study.unit(u).member != member) continue;
    // Named after the deck file, not the reach, so two reaches that use one deck file get the same
    // path here and plan_calibrated refuses the plan.
    const std::string name = calibrated_name(study.unit(u).deck_path, ".dat");
    plan.push_back({member, u, (folder / name).string(), (shown_folder / name).string()});
  }
}

// Tells calibrated_deck where the measurements came from: the unit's own measured file if it
// exists, otherwise the surveys of the member's file.
std::string data_name(const engine::Study& study, const engine::StudyUnit& unit) {
  if (!unit.measured_path.empty() && engine::is_regular_file(unit.measured_path)) {
    return fs::path(unit.measured_path).filename().string();
  }
  return "the surveys of " + fs::path(study.members()[static_cast<std::size_t>(unit.member)].path).filename().string();
}

// The pair of names by which changes_in picks the parameter changes that apply to this unit.
engine::CalibrationUnit unit_of(const engine::Study& study, int u) {
  engine::CalibrationUnit unit;
  unit.deck = study.members()[static_cast<std::size_t>(study.unit(u).member)].name;
  unit.reach = study.unit(u).reach_name;
  return unit;
}

// The network file with each reach's deck replaced by its calibrated deck's name.
std::string network_text(const engine::Study& study, int member, const std::vector<CalibratedFile>& plan,
                         std::string& error) {
  const engine::StudyMember& m = study.members()[static_cast<std::size_t>(member)];
  std::string text;
  if (!engine::read_whole_file(m.path, text)) {
    error = "cannot read the network file " + m.path;
    // The empty string is the sign of failure that stage_calibrated tests for.
    return {};
  }
  std::vector<std::pair<std::string, std::string>> decks;
  for (const CalibratedFile& f : plan) {
    if (f.member == member && f.unit >= 0) {
      // A bare file name is enough, because plan_network put the reach decks in the same folder as
      // the network file.
      decks.emplace_back(study.unit(f.unit).reach_name, fs::path(f.path).filename().string());
    }
  }
  return engine::with_reach_decks(
      text, decks, {"! Calibrated by halveron calibrate from " + fs::path(m.path).filename().string() + ":",
                    "!  every reach's deck calibrated, beside this file"});
}

}  // namespace

bool plan_calibrated(const engine::Study& study, const CalibrateArguments& a, std::vector<CalibratedFile>& plan,
                     std::string& error) {
  plan.clear();
  if (!names_known(study, a, error)) return false;
  for (int k = 0; k < static_cast<int>(study.members().size()); ++k) {
    const engine::StudyMember& m = study.members()[static_cast<std::size_t>(k)];
    const NamedFile* named = named_output(a, m);
    // A member with neither its own --out nor an --out-dir gets no file, so the plan may cover
    // part of the study or be empty.
    if (named == nullptr && a.out_dir.empty()) continue;
    const char* extension = m.is_network ? ".net" : ".dat";
    // A member's own --out takes precedence over --out-dir.
    const std::string shown =
        named != nullptr ? named->path : (fs::path(a.out_dir) / calibrated_name(m.path, extension)).string();
    const std::string path = engine::absolute_path(shown, current_folder());
    if (m.is_network) {
      plan_network(study, k, path, shown, plan);
      continue;
    }
    // For a plain deck the path goes to the unit that belongs to member k; the study numbers units
    // apart from members.
    for (int u = 0; u < study.size(); ++u) {
      if (study.unit(u).member == k) plan.push_back({k, u, path, shown});
    }
  }
  // Two files would otherwise claim one path. With --out-dir out, a/x.dat and b/x.dat both become
  // out/x.calibrated.dat, and the second insert fails. The plan stays filled on this failure, so
  // callers must go by the return value.
  std::set<std::string> paths;
  for (const CalibratedFile& f : plan) {
    if (!paths.insert(f.path).second) {
      error = "two calibrated decks would both be " + f.shown + ": give --out NAME=FILE for one of them";
      return false;
    }
  }
  return true;
}

bool can_write_calibrated(const engine::Study& study, const std::vector<CalibratedFile>& plan,
                          const std::vector<engine::FitParameter>& parameters, std::string& error) {
  for (const CalibratedFile& f : plan) {
    // A network file holds no changed cards of its own; its reaches have their own entries.
    if (f.unit < 0) continue;
    const engine::CalibrationUnit unit = unit_of(study, f.unit);
    std::vector<engine::FitParameter> own;
    // The values of 1.0 are placeholders, one for each parameter. The call serves only to learn
    // which codes apply to this unit, since just c.code is kept below.
    for (const engine::ParameterChange& c : engine::changes_in(parameters, std::vector<double>(parameters.size(), 1.0),
                                                               unit.deck, unit.reach)) {
      own.push_back({c.code, 0.0, 0.0});
    }
    const std::optional<engine::Deck> deck = engine::Deck::read(study.unit(f.unit).deck_path, error);
    if (!deck) return false;
    if (!engine::can_write_changes(*deck, own, error)) {
      // The unit's name goes in front because the message from the engine speaks of one deck,
      // while the plan may hold several.
      error = study.unit(f.unit).name + ": " + error;
      return false;
    }
  }
  return true;
}

bool stage_calibrated(const engine::Study& study, const std::vector<CalibratedFile>& plan,
                      const engine::CalibrationResult& result, bool force, engine::OutputFiles& files,
                      std::vector<std::string>& notes, std::string& error) {
  // Stops at the first failure. Files staged before it remain in `files`, so the caller must not
  // go on with them after a false return.
  for (const CalibratedFile& f : plan) {
    std::string text;
    if (f.unit < 0) {
      text = network_text(study, f.member, plan, error);
      if (text.empty()) return false;
    } else {
      // The deck as its file holds it: a reach's own cards, not those the network runs.
      const engine::StudyUnit& unit = study.unit(f.unit);
      const std::optional<engine::Deck> deck = engine::Deck::read(unit.deck_path, error);
      std::vector<std::string> own;
      // `result.units` is indexed by the study's unit number, so the result must come from this
      // same study. The test of `deck` comes first to keep an unread deck from being dereferenced.
      if (!deck || !engine::calibrated_deck(*deck, engine::fitted_in(result, result.units[static_cast<std::size_t>(f.unit)]),
                                            data_name(study, unit), text, own, error)) {
        return false;
      }
      // Notes are added to what the caller already has, each marked with its unit.
      for (const std::string& n : own) notes.push_back(unit.name + ": " + n);
    }
    if (!files.add_text(f.path, text, force, error)) return false;
  }
  return true;
}

std::string calibrated_lines(const engine::Study& study, const std::vector<CalibratedFile>& plan) {
  std::string text = "\nCalibrated decks:\n";
  for (const CalibratedFile& f : plan) {
    // A plain deck has a unit too, so the unit alone does not mark a reach; its `reach` index must
    // also be 0 or more. Other entries print under the member's name.
    const bool reach = f.unit >= 0 && study.unit(f.unit).reach >= 0;
    const std::string name =
        reach ? study.unit(f.unit).reach_name : study.members()[static_cast<std::size_t>(f.member)].name;
    text += (reach ? "    " : "  ") + name + ": " + f.shown + "\n";
  }
  return text;
}

}  // namespace halveron::cli
