/*
 * Reads a network file and its decks into reaches that drain to one outlet, and answers questions
 * about the result. Loader keeps a Draft for each distinct reach, whose index in drafts_
 * identifies it in joins, order and outlet, and later in Network. Statements are checked first,
 * then decks are read, then tributaries are coupled to the reaches they join; no reach is handed
 * out while an error stands. Further functions trace paths, build inflows and share out parameter
 * changes.
 */
#include "engine/network/network.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/deck/deck_cards.h"
#include "engine/files/files.h"
#include "engine/network/network_file.h"
#include "model/constituents.h"
#include "model/deck.h"
#include "model/run_driver.h"

namespace halveron::engine {

namespace {

namespace fs = std::filesystem;

std::string number_text(float value) {
  std::ostringstream s;
  s << value;
  return s.str();
}

// The river miles and sections of a deck's network card, and the junction of a mile by the
// rule of its flow cards.
struct Geometry {
  bool ok = false;
  float downstream = 0.0f, upstream = 0.0f;
  int sections = 0;
  int junction(float mile) const {
    // Call this only when ok is true, as sections is then at least 1. Twenty sections between
    // miles 0 and 10 give a length of 0.5 and 21 junctions.
    const float length = (upstream - downstream) / static_cast<float>(sections);
    return model::junction_at_mile(sections + 1, length, mile, upstream, downstream);
  }
};

Geometry geometry_of(const DeckCards& cards) {
  Geometry g;
  const std::vector<int> network = cards.of_kind(CardKind::network);
  if (network.empty()) return g;
  const CardValue down = cards.value(network[0], CardField::downstream_mile);
  const CardValue up = cards.value(network[0], CardField::upstream_mile);
  const CardValue sections = cards.value(network[0], CardField::sections);
  // Only the first network card counts. The fields below are filled even when ok is false, so ok
  // has to be tested before they are used.
  g.ok = down.ok && up.ok && sections.ok && up.value > down.value && sections.value >= 1.0f;
  g.downstream = down.value;
  g.upstream = up.value;
  g.sections = static_cast<int>(sections.value);
  return g;
}

// Returns 0 for a flag below 1 or beyond the arrays, so slot 0 stays unused and callers can test
// the result as a condition.
int flag_of(std::string_view group) {
  const int flag = model::constituent_flag(group);
  return flag > 0 && flag < kGroupFlags ? flag : 0;
}

// The groups of a deck by flag, with their codes as the deck gives them.
struct DeckGroups {
  std::array<bool, kGroupFlags> modelled{};
  std::array<std::string, kGroupFlags> code{};
};

DeckGroups groups_of(const DeckCards& cards) {
  DeckGroups g;
  for (int position : cards.of_kind(CardKind::group)) {
    const std::string& code = cards.card(position).group;
    // When two cards give the same flag, the later card's spelling is kept for the messages and
    // for the load lookup in couple.
    if (const int flag = flag_of(code)) {
      g.modelled[static_cast<std::size_t>(flag)] = true;
      g.code[static_cast<std::size_t>(flag)] = code;
    }
  }
  return g;
}

// One reach while the network is read.
struct Draft {
  ReachStatement statement;
  std::string deck_path;
  bool deck_read = false;
  bool shares_deck = false;  // with a reach before it: an error
  DeckCards cards;
  Geometry geometry;
  DeckGroups groups;
  // Points into file_.joins, so file_ must stay unchanged once take_joins has run.
  const JoinStatement* join = nullptr;  // the statement that joins its mouth
  // Index in drafts_ of the reach it flows into. It is -1 for the outlet, and also for a reach
  // whose JOIN names an unknown reach or itself, although join is then set.
  int main = -1;
  std::vector<int> tributaries;         // in the order of their JOIN statements
  std::vector<Finding> findings;        // of its deck and the files the deck brings
};

class Loader {
 public:
  Loader(const std::string& path, std::vector<Finding>& findings) : path_(path), findings_(findings) {}
  bool load(std::string_view text, std::vector<NetworkReach>& reaches, std::vector<int>& order, int& outlet);

 private:
  void add(Severity severity, int line, int column, int length, std::string message) {
    const std::string& card = line >= 1 && line <= static_cast<int>(file_.lines.size())
                                  ? file_.lines[static_cast<std::size_t>(line - 1)]
                                  : empty_;
    own_.push_back({path_, std::max(1, line), std::max(1, column), std::max(1, length), severity, std::move(message), card});
  }
  void error(int line, const NetworkWord& w, std::string message) {
    add(Severity::error, line, w.column, w.length(), std::move(message));
  }
  void warning(int line, const NetworkWord& w, std::string message) {
    add(Severity::warning, line, w.column, w.length(), std::move(message));
  }
  int find(std::string_view name) const {
    for (std::size_t k = 0; k < drafts_.size(); ++k)
      if (drafts_[k].statement.name.text == name) return static_cast<int>(k);
    return -1;
  }
  Draft& draft(int r) { return drafts_[static_cast<std::size_t>(r)]; }
  void take_reaches();
  void read_decks();
  void take_joins();
  void check_outlets_and_loops(int& outlet);
  void check_join_miles();
  NetworkJoin couple(Draft& main, int tributary, const JoinStatement& join);
  std::string main_text(const Draft& main) const;
  std::vector<int> solve_order() const;

  const std::string& path_;
  std::vector<Finding>& findings_;
  // Kept apart so that load can sort these and count their errors without the caller's.
  std::vector<Finding> own_;  // the network file's
  NetworkFile file_;
  std::vector<Draft> drafts_;
  std::string empty_;
};

void Loader::take_reaches() {
  for (const ReachStatement& r : file_.reaches) {
    // A repeated name makes no draft, so joins go to the first reach of that name.
    if (const int first = find(r.name.text); first >= 0) {
      error(r.line, r.name,
            "reach " + r.name.text + " is named twice (first on line " + std::to_string(draft(first).statement.line) +
                ")");
      continue;
    }
    Draft d;
    d.statement = r;
    // A relative deck is taken in the network file's folder: in rivers/a.net, deck b.dat becomes
    // rivers/b.dat. With no '/' in path_ there is no folder to add.
    const bool beside = fs::path(r.deck.text).is_absolute() || path_.find('/') == std::string::npos;
    d.deck_path = beside ? r.deck.text : joined(folder_of(path_), r.deck.text);
    bool shared = false;
    for (const Draft& other : drafts_) {
      // The texts are compared first because same_file is false for a deck that does not exist.
      if (other.deck_path != d.deck_path && !same_file(other.deck_path, d.deck_path)) continue;
      error(r.line, r.deck,
            "reach " + r.name.text + " has the deck of reach " + other.statement.name.text +
                ": the outputs of both would have one name");
      shared = true;
      break;
    }
    // The draft is kept despite the error, so JOIN statements naming this reach still find it.
    d.shares_deck = shared;
    drafts_.push_back(std::move(d));
  }
  if (file_.reaches.empty()) add(Severity::error, 1, 1, 1, "the network names no reach (REACH NAME DECK)");
}

void Loader::read_decks() {
  for (Draft& d : drafts_) {
    if (d.shares_deck) continue;  // checked as the other reach's
    std::string problem;
    CheckFiles files;
    files.deck = d.deck_path;
    // When this returns false, the problem is reported on the REACH statement, deck_read stays
    // false and load leaves the reach out of the coupling. Findings within the files go to
    // d.findings instead.
    if (!check_files(files, d.findings, problem)) {
      error(d.statement.line, d.statement.deck, "reach " + d.statement.name.text + ": " + problem);
      continue;
    }
    std::string text;
    if (!read_whole_file(d.deck_path, text)) continue;
    d.cards = DeckCards::parse(text);
    d.deck_read = true;
    d.geometry = geometry_of(d.cards);
    d.groups = groups_of(d.cards);
  }
}

void Loader::take_joins() {
  for (const JoinStatement& j : file_.joins) {
    const int t = find(j.tributary.text), m = find(j.main.text);
    if (t < 0) error(j.line, j.tributary, "no reach is named " + j.tributary.text);
    if (m < 0) error(j.line, j.main, "no reach is named " + j.main.text);
    if (t == m && t >= 0) error(j.line, j.main, "reach " + j.main.text + " cannot join itself");
    if (t < 0) continue;
    Draft& trib = draft(t);
    if (m < 0 || t == m) {
      // main stays -1, so a walk downstream stops here. A later JOIN of the same reach is reported
      // as a second mouth, even if it is correct.
      if (trib.join == nullptr) trib.join = &j;  // joined, if wrongly: no second outlet
      continue;
    }
    if (trib.join != nullptr) {
      error(j.line, j.tributary,
            "reach " + j.tributary.text + " already joins " + trib.join->main.text + " on line " +
                std::to_string(trib.join->line) + ": a reach has one mouth");
      continue;
    }
    trib.join = &j;
    trib.main = m;
  }
}

void Loader::check_outlets_and_loops(int& outlet) {
  // A walk down from each reach either reaches the outlet or comes back to a reach it passed.
  const int n = static_cast<int>(drafts_.size());
  std::vector<int> state(static_cast<std::size_t>(n), 0);  // 0 new, 1 on this walk, 2 done
  for (int start = 0; start < n; ++start) {
    std::vector<int> walk;
    int r = start;
    // A reach has at most one main, so the walk never branches. It ends at -1, at a reach done by
    // an earlier walk, or at one on this walk, which is a loop.
    while (r >= 0 && state[static_cast<std::size_t>(r)] == 0) {
      state[static_cast<std::size_t>(r)] = 1;
      walk.push_back(r);
      r = draft(r).main;
    }
    // If A joins B, B joins C and C joins B, the walk A, B, C comes back to B. The loop is B, C; A
    // only leads into it and is not named.
    if (r >= 0 && state[static_cast<std::size_t>(r)] == 1) {
      // r closes a loop: the reaches from r on along the walk.
      const auto from = std::find(walk.begin(), walk.end(), r);
      std::string names;
      int closing = r;
      for (auto k = from; k != walk.end(); ++k) {
        names += (names.empty() ? "" : ", ") + draft(*k).statement.name.text;
        // The error goes on the loop's JOIN that stands last in the file. join is not null here,
        // since main is set only together with it.
        if (draft(*k).join->line > draft(closing).join->line) closing = *k;
      }
      const JoinStatement& j = *draft(closing).join;
      error(j.line, j.main, "the reaches " + names + " join in a loop: a network drains to one outlet");
    }
    // Marking the walk done, loop or not, keeps a later start from reporting the same loop again.
    for (int k : walk) state[static_cast<std::size_t>(k)] = 2;
  }
  outlet = -1;
  for (int r = 0; r < n; ++r) {
    // The first reach without a JOIN becomes the outlet and each further one is an error. The test
    // is on join, not main, because main is also -1 after a faulty JOIN. outlet stays -1 when
    // every reach has a JOIN.
    if (draft(r).join != nullptr) continue;
    if (outlet < 0) {
      outlet = r;
      continue;
    }
    error(draft(r).statement.line, draft(r).statement.name,
          "reach " + draft(r).statement.name.text + " joins no reach, and neither does " +
              draft(outlet).statement.name.text + ": a network has exactly one outlet");
  }
}

void Loader::check_join_miles() {
  for (Draft& d : drafts_) {
    if (d.join == nullptr || d.main < 0) continue;
    const Draft& main = draft(d.main);
    if (!main.geometry.ok) continue;  // the deck's own check has said why
    const float mile = d.join->mile;
    // Both ends belong to the reach: with miles 0 to 10, a join at 10 is accepted and one at 10.5
    // is an error.
    if (mile >= main.geometry.downstream && mile <= main.geometry.upstream) continue;
    error(d.join->line, d.join->mile_text,
          "river mile " + d.join->mile_text.text + " is outside reach " + main.statement.name.text + " (miles " +
              number_text(main.geometry.downstream) + " to " + number_text(main.geometry.upstream) + ")");
  }
}

// Where each of MAIN's groups in the tributary's inflow comes from, with the warnings of the
// groups the two do not share and of a mouth held at a fixed value.
NetworkJoin Loader::couple(Draft& main, int t, const JoinStatement& join) {
  const Draft& trib = draft(t);
  NetworkJoin out;
  out.tributary = t;
  out.mile = join.mile;
  const std::string& name = trib.statement.name.text;
  // A group modelled in both decks takes its concentration from the tributary's mouth when
  // inflows_into runs. One modelled only in MAIN needs a value from MAIN's own load card.
  for (int flag = 1; flag < kGroupFlags; ++flag) {
    const auto f = static_cast<std::size_t>(flag);
    const bool in_main = main.groups.modelled[f], in_trib = trib.groups.modelled[f];
    if (in_main && in_trib) {
      out.groups[f].from_tributary = true;
    } else if (in_main) {
      const std::string& code = main.groups.code[f];
      const LabelMatch cards = main.cards.find_load(name, {code});
      std::string from = "0";
      // The list of cards is read only when the lookup reports no error; otherwise no value is
      // stored and the warning gives 0.
      if (cards.error.empty()) {
        const CardValue v = main.cards.value(cards.cards.front(), CardField::concentration);
        out.groups[f].value = v.ok ? v.value : 0.0f;
        from = "the concentration of " + main.statement.name.text + "'s card " + name + " (line " +
               std::to_string(main.cards.card(cards.cards.front()).line) + ")";
      }
      warning(join.line, join.tributary,
              "group " + code + " is modelled in " + main.statement.name.text + " but not in " + name +
                  ": its concentration in the inflow is " + from);
    } else if (in_trib) {
      warning(join.line, join.tributary,
              "group " + trib.groups.code[f] + " is modelled in " + name + " but not in " + main.statement.name.text +
                  ": it is left out of the inflow");
    }
  }
  if (trib.geometry.ok) {
    for (int position : trib.cards.of_kind(CardKind::fixed)) {
      const CardValue mile = trib.cards.value(position, CardField::mile);
      // A fixed value at a junction other than the mouth needs no warning. The test depends on
      // geometry.ok, since junction divides by sections.
      if (!mile.ok || trib.geometry.junction(mile.value) != 1) continue;
      const Card& card = trib.cards.card(position);
      warning(join.line, join.tributary,
              "the " + card.group + " concentration at the mouth of " + name + " is fixed (FIXE, line " +
                  std::to_string(card.line) + " of its deck): " + main.statement.name.text +
                  " receives the fixed value, not one the tributary computes");
    }
  }
  // MAIN's cards that stand for the tributary: replaced by its outflow.
  for (const Card& card : main.cards.cards()) {
    // This test has to match the one in main_text, or the notes would announce other cards than
    // those commented out. The note goes to MAIN's findings because its line number belongs to
    // MAIN's deck.
    if ((card.kind != CardKind::flow && card.kind != CardKind::load) || card.code != name) continue;
    main.findings.push_back({main.deck_path, card.line, 1, static_cast<int>(name.size()), Severity::note,
                             "this card stands for tributary " + name + ": the network replaces it with " + name +
                                 "'s outflow at river mile " + join.mile_text.text,
                             card.text});
  }
  return out;
}

// MAIN's deck with every card standing for one of its tributaries made a comment.
std::string Loader::main_text(const Draft& main) const {
  std::string text;
  for (const Card& card : main.cards.cards()) {
    bool replaced = false;
    if (card.kind == CardKind::flow || card.kind == CardKind::load) {
      for (int t : main.tributaries) replaced = replaced || card.code == drafts_[static_cast<std::size_t>(t)].statement.name.text;
    }
    // Replaced cards are kept behind a '!' and not dropped, so the cards after them keep their
    // line numbers.
    text += (replaced ? "!" : "") + card.text + card.end;
  }
  return text;
}

// Puts tributaries before the reach they join: waiting counts those not yet placed, and the lowest
// index with none left goes next. If reaches 1 and 2 join reach 0, waiting starts as 2, 0, 0 and
// the order is 1, 2, 0.
std::vector<int> Loader::solve_order() const {
  const int n = static_cast<int>(drafts_.size());
  std::vector<int> order, waiting(static_cast<std::size_t>(n));
  std::vector<bool> taken(static_cast<std::size_t>(n), false);
  for (const Draft& d : drafts_) waiting[static_cast<std::size_t>(&d - drafts_.data())] = static_cast<int>(d.tributaries.size());
  while (static_cast<int>(order.size()) < n) {
    int next = -1;
    for (int r = 0; r < n && next < 0; ++r)
      if (!taken[static_cast<std::size_t>(r)] && waiting[static_cast<std::size_t>(r)] == 0) next = r;
    if (next < 0) break;  // only in a network with a loop, which is never made
    taken[static_cast<std::size_t>(next)] = true;
    order.push_back(next);
    if (const int m = drafts_[static_cast<std::size_t>(next)].main; m >= 0) --waiting[static_cast<std::size_t>(m)];
  }
  return order;
}

bool Loader::load(std::string_view text, std::vector<NetworkReach>& reaches, std::vector<int>& order, int& outlet) {
  std::vector<Finding> reading;
  file_ = read_network_file(text, path_, reading);
  own_ = std::move(reading);
  // The order matters: joins are matched to reaches by name, the loop check follows main, and the
  // mile check needs the geometry that read_decks fills.
  take_reaches();
  take_joins();
  check_outlets_and_loops(outlet);
  read_decks();
  check_join_miles();
  std::vector<std::vector<NetworkJoin>> inflows(drafts_.size());
  // Counts the network file's errors only, so a loop never reaches the coupling, while errors
  // inside a deck do not suppress its warnings.
  const bool shape_ok = count(own_, Severity::error) == 0;
  for (int r = 0; shape_ok && r < static_cast<int>(drafts_.size()); ++r) {
    const Draft& d = draft(r);
    if (d.main < 0) continue;
    // Tributaries are added by ascending index, the order of the REACH statements, and the inflows
    // follow it.
    draft(d.main).tributaries.push_back(r);
  }
  for (int r = 0; shape_ok && r < static_cast<int>(drafts_.size()); ++r) {
    Draft& main = draft(r);
    if (!main.deck_read) continue;
    for (int t : main.tributaries) {
      if (draft(t).deck_read) inflows[static_cast<std::size_t>(r)].push_back(couple(main, t, *draft(t).join));
    }
  }
  std::stable_sort(own_.begin(), own_.end(),
                   [](const Finding& a, const Finding& b) { return a.line != b.line ? a.line < b.line : a.column < b.column; });
  findings_.insert(findings_.end(), own_.begin(), own_.end());
  for (Draft& d : drafts_) {
    // The notes among the deck's own findings, by line; its other files' findings after them.
    const auto key = [&](const Finding& f) { return f.file == d.deck_path ? std::pair(0, f.line) : std::pair(1, 0); };
    std::stable_sort(d.findings.begin(), d.findings.end(),
                     [&](const Finding& a, const Finding& b) { return key(a) < key(b); });
    findings_.insert(findings_.end(), d.findings.begin(), d.findings.end());
  }
  // The count covers the caller's whole list, so an error already in it on entry also makes load
  // return false.
  if (count(findings_, Severity::error) > 0) return false;
  for (int r = 0; r < static_cast<int>(drafts_.size()); ++r) {
    const Draft& d = draft(r);
    NetworkReach reach;
    reach.name = d.statement.name.text;
    reach.deck_path = d.deck_path;
    // The Deck is built from the altered text, so a card that stands for a tributary does not
    // count beside the inflow that replaces it.
    reach.deck_text = d.tributaries.empty() ? d.cards.text() : main_text(d);
    reach.deck = Deck::from_text(reach.deck_text, reach.deck_path);
    reach.main = d.main;
    reach.join_mile = d.join != nullptr ? d.join->mile : 0.0f;
    // The junction is counted along the reach being joined, so the main's geometry is used, not
    // the tributary's.
    if (d.main >= 0) reach.join_junction = drafts_[static_cast<std::size_t>(d.main)].geometry.junction(reach.join_mile);
    reach.inflows = std::move(inflows[static_cast<std::size_t>(r)]);
    reach.modelled = d.groups.modelled;
    reaches.push_back(std::move(reach));
  }
  order = solve_order();
  return true;
}

}  // namespace

bool Network::load(const std::string& path, Network& out, std::vector<Finding>& findings, std::string& error) {
  std::string text;
  if (!read_whole_file(path, text)) {
    error = "cannot read the network file " + path;
    return false;
  }
  return load_text(path, text, out, findings);
}

bool Network::load_text(const std::string& path, std::string_view text, Network& out, std::vector<Finding>& findings) {
  Network n;
  n.path_ = path;
  Loader loader(n.path_, findings);
  // Everything is built in n and moved to out only on success, so a failed load leaves out as it
  // was. The loader refers to n.path_, so n must stay in place until load returns.
  if (!loader.load(text, n.reaches_, n.order_, n.outlet_)) return false;
  out = std::move(n);
  return true;
}

int Network::find(std::string_view name) const {
  for (int r = 0; r < size(); ++r)
    if (reach(r).name == name) return r;
  return -1;
}

std::vector<int> Network::path_to_outlet(int r) const {
  std::vector<int> path;
  // r itself comes first and the outlet last; a negative r gives an empty path. The bound on the
  // size ends the walk even if the links formed a cycle.
  for (; r >= 0 && static_cast<int>(path.size()) <= size(); r = reach(r).main) path.push_back(r);
  return path;
}

std::vector<model::AddedInflow> Network::inflows_into(int r, const std::vector<const Mouth*>& mouths) const {
  std::vector<model::AddedInflow> out;
  for (const NetworkJoin& j : reach(r).inflows) {
    // mouths is indexed by reach, not by join. The entries of this reach's tributaries must be
    // present and not null, so those have to be solved first.
    const Mouth& mouth = *mouths[static_cast<std::size_t>(j.tributary)];
    model::AddedInflow a;
    a.mile = j.mile;
    a.flow = mouth.flow;
    for (std::size_t f = 1; f < static_cast<std::size_t>(kGroupFlags); ++f)
      a.concentration[f] = j.groups[f].from_tributary ? mouth.concentration[f] : j.groups[f].value;
    out.push_back(a);
  }
  return out;
}

bool changes_by_reach(const Network& network, const std::vector<ParameterChange>& changes,
                      std::vector<std::vector<ParameterChange>>& out, std::string& error) {
  // out is reset at once, so after a false return it may hold part of the changes.
  out.assign(static_cast<std::size_t>(network.size()), {});
  std::vector<std::vector<ParameterChange>> own(out.size());
  for (const ParameterChange& c : changes) {
    const std::size_t at = c.code.find('@');
    // X@UPPER gives the plain code X for reach UPPER. Without '@', at is npos and substr takes the
    // whole code.
    const ParameterChange plain{c.code.substr(0, at), c.value};
    if (check_changes({plain}, error) != ChangeFault::none) return false;
    if (at == std::string::npos) {
      for (auto& reach : out) reach.push_back(plain);
      continue;
    }
    const std::string name = c.code.substr(at + 1);
    const int r = network.find(name);
    if (r < 0) {
      error = "the network has no reach named " + name + " (in " + c.code + ")";
      return false;
    }
    own[static_cast<std::size_t>(r)].push_back(plain);
  }
  // A reach's own changes follow the shared ones wherever they stood in the input: X@UPPER before
  // X still puts UPPER's own X last.
  for (std::size_t r = 0; r < out.size(); ++r) out[r].insert(out[r].end(), own[r].begin(), own[r].end());
  return true;
}

bool check_network(const std::string& path, std::vector<Finding>& findings, std::string& error) {
  Network ignored;
  std::string text;
  if (!read_whole_file(path, text)) {
    error = "cannot read the network file " + path;
    return false;
  }
  // The result is dropped on purpose: true means that the file was read, and errors in the network
  // are found in `findings`.
  Network::load_text(path, text, ignored, findings);
  return true;
}

bool is_network_path(std::string_view path) {
  if (path.size() < 4) return false;
  std::string tail(path.substr(path.size() - 4));
  // tolower is undefined for negative values, which a plain char may hold, hence the cast.
  // River.NET is accepted as a network path.
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".net";
}

}  // namespace halveron::engine
