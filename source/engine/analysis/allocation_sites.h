#pragma once
// The decks an allocation rewrites and runs: every deck of a study, each reach of a network
// one of them, with the standards each is held to. A trial of the allocation runs every member
// with some of these decks rewritten; its margin is the smallest over them all.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/analysis/allocation.h"
#include "engine/deck/deck_cards.h"

namespace halveron::engine {

using JunctionStandards = std::vector<float>;  // per junction, from 1; NaN where there is none

struct AllocationSite {
  int member = 0;
  int reach = -1;         // the reach of a network member; -1 for a deck
  std::string deck_name;  // the member's name; empty in a study of one
  std::string reach_name; // the reach's name; empty for a deck
  const Deck* deck = nullptr;  // as given
  DeckCards cards;
  std::vector<Standard> standards;  // as given; empty: the request's
  std::shared_ptr<const graphics::MeasuredData> measured;
  JunctionStandards at;  // per junction of the deck as given: the standard it is held to
};

// The decks of a study as the allocation rewrites them: one site per deck, or per reach of a
// network member.
struct AllocationDecks {
  std::vector<AllocationMember> members;
  std::vector<AllocationSite> sites;  // by member, then reach
  std::vector<int> first_site;        // per member
  bool named() const { return sites.size() > 1 || !sites.front().deck_name.empty(); }
};

// The study's sites; an error for a member that is neither a deck nor a network.
std::string make_study(const std::vector<AllocationMember>& members, AllocationDecks& out);

// A load card of a site the allocation rewrites: its concentration becomes base times (scale
// times the searched value). base is the card's own concentration but for the rules that set
// it from the group (concentration) or the raw concentration (removal); scale is 1 but in the
// search for the common fraction of the `each` rule.
struct Target {
  int site = 0;
  int card = 0;
  float conc_before = 0.0f;  // the deck's
  double base = 0.0;
  double scale = 1.0;
};

// A named load: its cards in every deck of the study that has it.
struct AllocationLoad {
  std::string name;  // as requested
  std::vector<Target> targets;
};

// A concentration to write: seven significant digits, as many as a 32-bit value carries, so
// that the card shows "11.30337" rather than the nine digits that tell every float apart.
float card_value(double value);

// The sites' cards with the targets' concentrations at `factor`; the sites touched marked.
void write_factor(std::vector<DeckCards>& cards, std::vector<char>& touched, const std::vector<Target>& targets,
                  double factor);

// One run of every member with the sites' cards (a site not touched runs its deck as given).
struct SitesRun {
  bool ok = false;
  std::string message;          // of the first run that failed, named by its deck and reach
  std::vector<RunResult> runs;  // per site; a reach below one that failed has ok false
};
// With `nonpoint`, every site's nonpoint loads from its run into it.
using NonpointLoads = std::array<double, kGroupFlags>;
// `options` are every run's (a network's reaches add their inflows to them).
// With `changes`, each site's run takes its own (by site, after those of `options`).
SitesRun run_sites(const AllocationDecks& study, const std::vector<DeckCards>* cards, const std::vector<char>* touched,
                   Runner& runner, const RunOptions& options = {}, std::vector<NonpointLoads>* nonpoint = nullptr,
                   const std::vector<std::vector<ParameterChange>>* changes = nullptr);

// The sites by the names a qualified code may give them (CODE@NAME): the member's (the stem of
// its deck or network file in a study of one) and the reach's.
std::vector<UnitName> unit_names(const AllocationDecks& study);

// Where the DO comes closest to its standard in the runs of the given sites (every site when
// `sites` is empty), and in which site; site -1 when no junction of them has a standard.
struct SitePoint {
  BindingPoint point;
  int site = -1;
};
SitePoint closest_point(const AllocationDecks& study, const std::vector<RunResult>& runs, const std::vector<int>& sites = {});

// The permit's load table of every allocated group in every member: `allowed` and `with_mos`
// are the sites' cards at the allowed factors without and with the margin of safety,
// `nonpoint` every site's nonpoint loads.
LoadTable load_table(const AllocationDecks& study, const std::vector<AllocationLoad>& loads,
                     const std::vector<std::string>& groups, const std::vector<DeckCards>& allowed,
                     const std::vector<DeckCards>& with_mos, const std::vector<NonpointLoads>& nonpoint,
                     const AllocationRequest& request);

// "deck WINTER, reach MILL" for the messages of a study; empty for a single deck.
std::string site_name(const AllocationSite& site);

}  // namespace halveron::engine
