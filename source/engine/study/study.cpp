/*
 * Turns one or more input paths, each a deck or a network of reaches, into a flat list of units
 * that can be run, and runs that list under parameter changes. Loading checks each input, gathers
 * findings along the way and builds the units only when no error was found. A change may carry an
 * "@name" suffix; it is split into one list per unit before any model runs. Decks then run one by
 * one and a network's reaches together, and the results go back to their units' places, from which
 * the lowest dissolved oxygen is taken.
 */
#include "engine/study/study.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <utility>

#include "engine/check/deck_check.h"
#include "engine/deck/card_fields.h"
#include "engine/deck/deck_cards.h"
#include "engine/files/files.h"
#include "engine/network/network_run.h"
#include "engine/run/worker_pool.h"

namespace halveron::engine {

namespace {

namespace fs = std::filesystem;

// Compares byte by byte, ignoring case. The sizes are tested first because std::equal reads as
// many characters of `b` as `a` has, and the casts keep a negative char out of toupper, where it
// is undefined.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// Default stream formatting: at most six significant digits and no trailing zeros, so 12.50 gives
// "12.5".
std::string number_text(float value) {
  std::ostringstream s;
  s << value;
  return s.str();
}

// The measured data given for `name` (a member's or a reach's), empty when none is.
std::string measured_given(const AnalysisInputs& in, std::string_view name) {
  for (const auto& [who, file] : in.measured_of)
    if (same_name(who, name)) return file;
  return {};
}

// The path a given input is read from: absolute, or in the base folder. Empty when it is
// relative and there is no base folder to take it in.
std::string input_path(const std::string& given, const std::string& base) {
  // The empty result is what add_member turns into its "relative path" error.
  if (fs::path(given).is_absolute() || base.empty()) return fs::path(given).is_absolute() ? given : std::string();
  return absolute_path(given, base);
}

// The river miles of a deck's network card and the card, for the warning when members differ.
struct Miles {
  // Set only when both miles could be read; warn_of_miles passes over a unit without it.
  bool ok = false;
  float downstream = 0.0f, upstream = 0.0f;
  Card card;
};

// Reads the first network card only. A deck without one gives the default Miles, with `ok` false.
Miles miles_of(const std::string& text) {
  Miles m;
  const DeckCards cards = DeckCards::parse(text);
  const std::vector<int> network = cards.of_kind(CardKind::network);
  if (network.empty()) return m;
  const CardValue down = cards.value(network[0], CardField::downstream_mile);
  const CardValue up = cards.value(network[0], CardField::upstream_mile);
  m.ok = down.ok && up.ok;
  m.downstream = down.value;
  m.upstream = up.value;
  m.card = cards.card(network[0]);
  return m;
}

std::string miles_text(const Miles& m) { return number_text(m.downstream) + " to " + number_text(m.upstream); }

// Decks of one river have the same reach miles: each unit is compared with the first unit of
// an earlier member that is the same reach (or, for decks, the first deck).
void warn_of_miles(const std::vector<StudyMember>& members, const std::vector<StudyUnit>& units,
                   std::vector<Finding>& findings) {
  // With one member there is nothing to compare, as units of the same member are skipped below, so
  // no deck is parsed.
  if (members.size() < 2) return;
  std::vector<Miles> miles;
  for (const StudyUnit& u : units) miles.push_back(miles_of(u.deck.text()));
  for (std::size_t k = 0; k < units.size(); ++k) {
    for (std::size_t first = 0; first < k; ++first) {
      // Deck units have an empty reach name, so any two decks match here, while a reach matches
      // only a reach of the same name in another member.
      if (units[first].member == units[k].member || !same_name(units[first].reach_name, units[k].reach_name)) continue;
      const Miles &a = miles[first], &b = miles[k];
      if (a.ok && b.ok && (a.downstream != b.downstream || a.upstream != b.upstream)) {
        // The length is raised to 1 so that an empty card text still gives a valid span.
        findings.push_back({units[k].deck_path, b.card.line, 1, std::max<int>(1, static_cast<int>(b.card.text.size())),
                            Severity::warning,
                            "the reach miles " + miles_text(b) + " of " + units[k].name + " differ from those of " +
                                units[first].name + " (" + miles_text(a) +
                                "): the decks of a study should describe one river",
                            b.card.text});
      }
      // Only the first matching unit counts, whether or not its miles agree, so a unit gets at
      // most one warning. With three decks A, B and C of which only C differs, C is compared with
      // A and not again with B.
      break;
    }
  }
}

// The measured-data findings of a file given for a reach, checked against the reach's deck.
bool check_reach_measured(const NetworkReach& reach, const std::string& file, std::vector<Finding>& findings,
                          std::string& error) {
  // The check needs the deck as well as the data, so its findings go to a list of their own and
  // only those on `file` are passed on.
  CheckFiles files;
  files.deck = reach.deck_path;
  files.deck_text = reach.deck_text;
  files.measured = file;
  files.with_sensitivity = false;
  std::vector<Finding> all;
  if (!check_files(files, all, error)) return false;
  for (const Finding& f : all)
    if (f.file == file) findings.push_back(f);
  return true;
}

// Lives for one Study::load and holds references to the caller's inputs, findings and error.
// Failure travels two ways: a text in `error_` stops the load at once, while an error among the
// findings lets the remaining inputs be read before the load is refused.
class StudyLoader {
 public:
  StudyLoader(const AnalysisInputs& in, std::vector<Finding>& findings, std::string& error)
      : in_(in), findings_(findings), error_(error) {}
  bool load(std::vector<StudyMember>& members, std::vector<StudyUnit>& units);

 private:
  // `alone` is true for the only input of a study; the deck text held in memory and the single
  // measured file apply to no other.
  bool add_member(const std::string& given, bool alone, std::vector<StudyMember>& members);
  bool add_network(StudyMember& m);
  bool add_deck(StudyMember& m, bool alone);
  void make_units(const std::vector<StudyMember>& members, std::vector<StudyUnit>& units) const;

  const AnalysisInputs& in_;
  std::vector<Finding>& findings_;
  std::string& error_;
};

bool StudyLoader::add_member(const std::string& given, bool alone, std::vector<StudyMember>& members) {
  StudyMember m;
  m.name = fs::path(given).stem().string();
  m.is_network = is_network_path(given);
  // A lone deck whose text is already in memory keeps its path as given, even a relative one,
  // because its text is not read from there.
  m.path = alone && in_.deck_text && !m.is_network ? given : input_path(given, in_.base_folder);
  if (m.path.empty() && !given.empty()) {
    error_ = "the input " + given + " is a relative path and no folder was given for it";
    return false;
  }
  // The name is the file name without folder and extension, so "a/low.dat" and "b/LOW.txt"
  // collide. Changes and measured data address members by this name, so a duplicate would make
  // them ambiguous.
  for (const StudyMember& other : members) {
    if (!same_name(other.name, m.name)) continue;
    error_ = "two inputs are named " + m.name + " (" + other.path + " and " + m.path +
             "): the members of a study need names of their own";
    return false;
  }
  if (m.is_network && !in_.networks) {
    error_ = "the analyses take one deck, not a network of reaches (" + given + "): give the deck of one of its reaches";
    return false;
  }
  const bool read = m.is_network ? add_network(m) : add_deck(m, alone);
  if (read) members.push_back(std::move(m));
  return read;
}

// Puts the network into `m` and checks the measured file of each reach that was given one. The
// local `error` separates a network that could not be loaded at all from one whose faults are in
// the findings.
bool StudyLoader::add_network(StudyMember& m) {
  std::string error;
  if (Network::load(m.path, m.network, findings_, error)) {
    for (const NetworkReach& reach : m.network.reaches()) {
      const std::string file = measured_given(in_, reach.name);
      if (!file.empty() && !check_reach_measured(reach, file, findings_, error_)) return false;
    }
    return true;
  }
  if (!error.empty()) error_ = error;
  // True here lets load go on to the next input, so that its findings are gathered too; the count
  // of errors at the end of load still refuses the study.
  return error.empty();  // a network with errors is reported by its findings
}

bool StudyLoader::add_deck(StudyMember& m, bool alone) {
  CheckFiles files;
  files.deck = m.path;
  if (alone) files.deck_text = in_.deck_text;
  // The single measured file wins for a lone deck; otherwise the file is looked up by the member's
  // name.
  files.measured = alone && !in_.measured.empty() ? in_.measured : measured_given(in_, m.name);
  files.with_measured = in_.with_measured;
  files.with_sensitivity = in_.parameter_sets;
  if (!check_files(files, findings_, error_)) return false;
  if (files.deck_text) {
    m.deck = Deck::from_text(*files.deck_text, m.path);
    return true;
  }
  std::optional<Deck> deck = Deck::read(m.path, error_);
  if (deck) m.deck = std::move(*deck);
  return deck.has_value();
}

// Makes one unit per deck and one per reach, in member order and then reach order. run_split
// relies on a network's units being consecutive and in that order.
void StudyLoader::make_units(const std::vector<StudyMember>& members, std::vector<StudyUnit>& units) const {
  const bool several = members.size() > 1;
  for (std::size_t k = 0; k < members.size(); ++k) {
    const StudyMember& m = members[k];
    const auto add = [&](int reach, const std::string& reach_name, const Deck& deck, const std::string& path,
                         const std::string& text) {
      StudyUnit u;
      u.member = static_cast<int>(k);
      u.reach = reach;
      u.reach_name = reach_name;
      // Reach "upper" of network "basin" is named "upper" when the network is the only member and
      // "basin/upper" beside others. A deck, marked by reach -1, takes its member's name.
      u.name = reach < 0 ? m.name : several ? m.name + "/" + reach_name : reach_name;
      u.deck = deck;
      u.deck_path = path;
      const bool alone = !several && reach < 0;
      // The measured file is sought in three steps: the single file for a lone deck, the file
      // given by name, then the one derived from the deck's path and text. A lone network does not
      // take the single file, since that could not say which reach it belongs to.
      std::string given = alone && !in_.measured.empty() ? in_.measured : measured_given(in_, reach < 0 ? m.name : reach_name);
      if (given.empty() && in_.with_measured) given = measured_data_path(path, text);
      u.measured_path = in_.with_measured ? given : std::string();
      units.push_back(std::move(u));
    };
    if (!m.is_network) {
      add(-1, {}, m.deck, m.path, m.deck.text());
      continue;
    }
    for (int r = 0; r < m.network.size(); ++r) {
      const NetworkReach& reach = m.network.reach(r);
      add(r, reach.name, reach.deck, reach.deck_path, reach.deck_text);
    }
  }
}

// `error_` must be empty on entry, because any text in it ends the load after the first input.
bool StudyLoader::load(std::vector<StudyMember>& members, std::vector<StudyUnit>& units) {
  std::vector<std::string> given = {in_.deck_path};
  given.insert(given.end(), in_.more_paths.begin(), in_.more_paths.end());
  bool read = true;
  for (const std::string& path : given) {
    const std::size_t before = members.size();
    if (!add_member(path, given.size() == 1, members)) read = false;
    if (!error_.empty()) return false;
    if (members.size() == before) read = false;
  }
  for (const auto& [who, file] : in_.measured_of) {
    bool known = false;
    // A deck's name, or a reach's: a network's reaches each have their own survey.
    for (const StudyMember& m : members) {
      known = known || (!m.is_network && same_name(m.name, who));
      for (int r = 0; m.is_network && r < m.network.size(); ++r) known = known || same_name(m.network.reach(r).name, who);
    }
    // Tested only when every input was read: the name of an unread member would be missing from
    // the list and be reported as unknown.
    if (!known && read) {
      error_ = "the study has no deck or reach named " + who + " (measured data " + file + ")";
      return false;
    }
  }
  // Units are made only now, so no unit is built from a network that failed to load.
  if (!read || count(findings_, Severity::error) > 0) return false;
  make_units(members, units);
  warn_of_miles(members, units, findings_);
  return true;
}

}  // namespace

// The index of the first unit that did not end well, or -1. A refused run holds default results,
// whose `ok` is false, so it gives 0.
int StudyRun::failed_unit() const {
  for (std::size_t u = 0; u < units.size(); ++u)
    if (!units[u].ok) return static_cast<int>(u);
  return -1;
}

// Builds into a local study, so `out` keeps its old content when loading fails. `findings` may
// grow either way, as warnings do not stop a load.
bool Study::load(const AnalysisInputs& inputs, Study& out, std::vector<Finding>& findings, std::string& error) {
  Study s;
  StudyLoader loader(inputs, findings, error);
  if (!loader.load(s.members_, s.units_)) return false;
  out = std::move(s);
  return true;
}

// Wraps a deck already in memory as a study of one member and one unit, without the loader's
// checks. The unit copies the name before the member is moved away.
Study Study::of_deck(const Deck& deck, std::string name, std::string measured_path) {
  Study s;
  StudyMember m;
  m.name = name.empty() ? fs::path(deck.path()).stem().string() : std::move(name);
  m.path = deck.path();
  m.deck = deck;
  StudyUnit u;
  u.name = m.name;
  u.deck = deck;
  u.deck_path = deck.path();
  u.measured_path = std::move(measured_path);
  s.members_.push_back(std::move(m));
  s.units_.push_back(std::move(u));
  return s;
}

bool Study::has_reaches() const {
  return std::any_of(members_.begin(), members_.end(), [](const StudyMember& m) { return m.is_network; });
}

// A member's name selects all its units; a reach's name selects that reach in every network that
// has it. A name that matches both kinds is refused rather than resolved by a preference.
bool Study::units_named(std::string_view name, std::vector<int>& out, std::string& error) const {
  out.clear();
  bool member = false, reach = false;
  for (int u = 0; u < size(); ++u) {
    const StudyUnit& unit = units_[static_cast<std::size_t>(u)];
    const bool of_member = same_name(members_[static_cast<std::size_t>(unit.member)].name, name);
    // The test on `reach` keeps an empty name from matching deck units, whose reach name is empty.
    const bool of_reach = unit.reach >= 0 && same_name(unit.reach_name, name);
    member = member || of_member;
    reach = reach || of_reach;
    if (of_member || of_reach) out.push_back(u);
  }
  if (member && reach) {
    error = std::string(name) + " names both a deck and a reach of the study";
    return false;
  }
  if (out.empty()) {
    error = "the study has no deck or reach named " + std::string(name);
    return false;
  }
  return true;
}

// Gives each unit the changes that apply to it, without their "@name". For TEMP@upper = 2 followed
// by TEMP = 1, unit "upper" gets TEMP 1 and then TEMP 2, and the others get TEMP 1 alone, whatever
// the input order. `out` is replaced only when every change was accepted.
bool Study::split_changes(const std::vector<ParameterChange>& changes, std::vector<std::vector<ParameterChange>>& out,
                          std::string& error) const {
  // Three passes, general to particular, so a unit's most particular change comes last.
  std::vector<std::vector<ParameterChange>> general(units_.size()), of_member(units_.size()), of_reach(units_.size());
  for (const ParameterChange& c : changes) {
    // Without an '@' this is npos, and substr then takes the whole code.
    const std::size_t at = c.code.find('@');
    const ParameterChange plain{c.code.substr(0, at), c.value};
    if (check_changes({plain}, error) != ChangeFault::none) return false;
    if (at == std::string::npos) {
      for (auto& unit : general) unit.push_back(plain);
      continue;
    }
    const std::string name = c.code.substr(at + 1);
    std::vector<int> named;
    if (!units_named(name, named, error)) {
      error += " (in " + c.code + ")";
      return false;
    }
    // A name is a member's or a reach's, never both (units_named refuses that).
    const bool member = std::any_of(members_.begin(), members_.end(), [&](const StudyMember& m) { return same_name(m.name, name); });
    for (int u : named) (member ? of_member : of_reach)[static_cast<std::size_t>(u)].push_back(plain);
  }
  out = std::move(general);
  for (std::size_t u = 0; u < out.size(); ++u) {
    out[u].insert(out[u].end(), of_member[u].begin(), of_member[u].end());
    out[u].insert(out[u].end(), of_reach[u].begin(), of_reach[u].end());
  }
  return true;
}

// For the codes TEMP@upper and TEMP, unit "upper" gets the places 1, 0 and every other unit gets
// 1. Analyses that rerun the same codes with new values can thus skip the splitting by name.
bool Study::unit_codes(const std::vector<std::string>& codes, UnitCodes& out, std::string& error) const {
  // Each change numbered by its place, so the split says which code each unit takes.
  std::vector<ParameterChange> numbered;
  out = UnitCodes{};
  for (std::size_t k = 0; k < codes.size(); ++k) {
    numbered.push_back({codes[k], static_cast<float>(k)});
    out.plain.push_back(codes[k].substr(0, codes[k].find('@')));
  }
  std::vector<std::vector<ParameterChange>> split;
  if (!split_changes(numbered, split, error)) return false;
  for (const auto& unit : split) {
    out.of_unit.emplace_back();
    // The place went through a float, which holds whole numbers exactly up to 16,777,216, so the
    // cast gives back the same index.
    for (const ParameterChange& c : unit) out.of_unit.back().push_back(static_cast<std::size_t>(c.value));
  }
  return true;
}

// `values` runs parallel to the codes given to unit_codes and must be at least as long. The order
// of the split is kept, so the particular changes still follow the general ones.
std::vector<std::vector<ParameterChange>> UnitCodes::changes(const std::vector<double>& values) const {
  std::vector<std::vector<ParameterChange>> out(of_unit.size());
  for (std::size_t u = 0; u < out.size(); ++u) {
    out[u].reserve(of_unit[u].size());
    for (std::size_t k : of_unit[u]) out[u].push_back({plain[k], static_cast<float>(values[k])});
  }
  return out;
}

// When the split is refused, nothing runs: the result carries the error and one default, failed
// entry per unit, so callers can index the units as usual.
StudyRun Study::run(const std::vector<ParameterChange>& changes, Runner& runner, const RunOptions& base) const {
  std::vector<std::vector<ParameterChange>> split;
  StudyRun refused;
  if (!split_changes(changes, split, refused.error)) {
    refused.units.resize(units_.size());
    return refused;
  }
  return run_split(split, runner, base);
}

// `changes` must hold one list per unit, in unit order, as split_changes and UnitCodes::changes
// make them.
StudyRun Study::run_split(const std::vector<std::vector<ParameterChange>>& changes, Runner& runner,
                          const RunOptions& base) const {
  StudyRun out;
  out.units.resize(units_.size());
  const auto options_of = [&](int u) {
    RunOptions o = base;
    const auto& own = changes[static_cast<std::size_t>(u)];
    // The unit's own changes go after those of `base`, which all units share.
    o.changes.insert(o.changes.end(), own.begin(), own.end());
    return o;
  };
  // The loop advances by one for a deck and by all its reaches for a network. With a deck as unit
  // 0 and a network as units 1 to 3, `first` is 1 and reach 2 takes the changes of unit 3.
  for (std::size_t u = 0; u < units_.size();) {
    const StudyUnit& unit = units_[u];
    const StudyMember& m = members_[static_cast<std::size_t>(unit.member)];
    if (!m.is_network) {
      out.units[u] = runner.run(unit.deck, options_of(static_cast<int>(u)));
      ++u;
      continue;
    }
    // A network's reaches are consecutive units, in the order of its file.
    const std::size_t first = u;
    std::vector<RunResult> reaches =
        run_network_once(m.network, [&](int r) { return options_of(static_cast<int>(first) + r); }, 1);
    for (RunResult& r : reaches) out.units[u++] = std::move(r);
  }
  // These pointers stay valid because `out.units` is not resized after this point.
  std::vector<const RunResult*> runs;
  for (const RunResult& r : out.units) runs.push_back(&r);
  out.minimum_do = study_minimum(runs);
  out.ok = out.failed_unit() < 0;
  return out;
}

// `changes_of` and `consume` are called on several threads at once and must allow it. Each thread
// uses its own runner, so model states are reused but not shared. `consume` may move from the
// result, which is gone after the call.
std::size_t run_study_parallel(const Study& study, std::size_t count, int jobs, const RunOptions& base,
                               const std::function<std::vector<std::vector<ParameterChange>>(std::size_t)>& changes_of,
                               const std::function<void(std::size_t, StudyRun&)>& consume, const Progress& progress) {
  std::atomic<std::size_t> done{0};
  parallel_for(
      count, jobs,
      [&](std::size_t i) {
        StudyRun r = study.run_split(changes_of(i), thread_runner(), base);
        consume(i, r);
        // Counted after `consume` returns, so each progress call has a number of its own, though
        // the calls may arrive out of order.
        const std::size_t d = done.fetch_add(1) + 1;
        if (progress.on_progress) progress.on_progress(d, count);
      },
      progress.cancel);
  return done.load();
}

StudyMinimum study_minimum(const std::vector<const RunResult*>& runs) {
  StudyMinimum m;
  for (std::size_t u = 0; u < runs.size(); ++u) {
    const RunResult* run = runs[u];
    // A null, a failed run or a run without group 5 has no usable minimum and is skipped; if all
    // are, `found` stays unset.
    if (run == nullptr || !run->ok || !run->modelled[5]) continue;
    // The strict comparison leaves a tie with the earlier unit: minima of 5.2, 4.8 and 4.8 give
    // unit 1.
    if (!m.found || run->minimum_do.value < m.at.value) m = {true, static_cast<int>(u), run->minimum_do};
  }
  return m;
}

}  // namespace halveron::engine
