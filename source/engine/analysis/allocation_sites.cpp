/*
 * Lays a study out as a flat list of sites, one per deck or network reach, and rewrites, runs and
 * measures them. make_study builds the list; write_factor then puts a trial's concentrations on
 * copies of the cards, run_sites runs the members with them, and closest_point finds the smallest
 * DO margin in those runs. Cards, touched marks, runs, changes and nonpoint loads are all vectors
 * indexed by site, so the order set by make_study must not change afterwards.
 */
#include "engine/analysis/allocation_sites.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "graphics/plot_records.h"
#include "model/constituents.h"
#include "model/model_state.h"

namespace halveron::engine {

namespace {

// `index` picks the member's standards and measured data: the reach number in a network, 0 for a
// deck. Where a list is too short the site's entry stays empty, which for standards means the
// request's apply. The site keeps a pointer to `deck`, so the deck must outlive it. The
// per-junction standards in `at` are not filled here.
AllocationSite site_of(const AllocationMember& m, int member, int index, int reach, const Deck& deck) {
  AllocationSite s;
  s.member = member;
  s.reach = reach;
  s.deck_name = m.name;
  if (reach >= 0) s.reach_name = m.network->reach(reach).name;
  s.deck = &deck;
  s.cards = DeckCards::parse(deck.text());
  const auto k = static_cast<std::size_t>(index);
  if (k < m.standards.size()) s.standards = m.standards[k];
  if (k < m.measured.size()) s.measured = m.measured[k];
  return s;
}

// The model's nonpoint loads of every group over the reach, as its solve mixes them in: the
// positive junction loads only.
NonpointLoads nonpoint_of(const model::ModelState& s) {
  NonpointLoads loads{};
  for (const model::Constituent& c : model::kConstituents) {
    const model::RealArray& at = s.*c.nonpoint_load;
    double sum = 0.0;
    // Junction arrays count from 1. Negative entries are left out rather than subtracted, and the
    // sum runs in double to limit rounding over many junctions.
    for (int j = 1; j <= s.n_junctions; ++j) {
      if (at[j] > 0.0f) sum += static_cast<double>(at[j]);
    }
    loads[static_cast<std::size_t>(c.modelled)] = sum;
  }
  return loads;
}

}  // namespace

std::string make_study(const std::vector<AllocationMember>& members, AllocationDecks& out) {
  out.members = members;
  for (std::size_t m = 0; m < members.size(); ++m) {
    const AllocationMember& member = members[m];
    // Recorded before the member's sites are added, so it is the index of the first of them: a
    // network of three reaches followed by a deck gives 0 and 3. Reach r of a member then sits at
    // first_site + r, which run_sites relies on. `out` should start empty, because sites are
    // appended.
    out.first_site.push_back(static_cast<int>(out.sites.size()));
    if (member.network != nullptr) {
      for (int r = 0; r < member.network->size(); ++r) {
        out.sites.push_back(site_of(member, static_cast<int>(m), r, r, member.network->reach(r).deck));
      }
    } else if (member.deck != nullptr) {
      out.sites.push_back(site_of(member, static_cast<int>(m), 0, -1, *member.deck));
    } else {
      return "the study's member " + member.name + " has neither a deck nor a network";
    }
  }
  if (out.sites.empty()) return "no deck given";
  return {};
}

float card_value(double value) {
  char text[40];
  // The value goes through its printed text so that the run uses exactly the number the card can
  // show: 2.0 / 3.0 becomes "0.6666667" and then the float nearest to that.
  std::snprintf(text, sizeof text, "%.7g", value);
  return std::strtof(text, nullptr);
}

void write_factor(std::vector<DeckCards>& cards, std::vector<char>& touched, const std::vector<Target>& targets,
                  double factor) {
  for (const Target& t : targets) {
    const auto s = static_cast<std::size_t>(t.site);
    // Computed from the target's base and not from the card's present value, so repeated trials on
    // the same cards do not compound. With base 30, scale 0.5 and factor 0.8 the card gets 12.
    // Marks are only set here, never cleared.
    cards[s].set_value(t.card, CardField::concentration, card_value(t.base * (t.scale * factor)));
    touched[s] = 1;
  }
}

std::string site_name(const AllocationSite& site) {
  std::string name;
  if (!site.deck_name.empty()) name = "deck " + site.deck_name;
  if (!site.reach_name.empty()) name += (name.empty() ? "" : ", ") + std::string("reach ") + site.reach_name;
  return name;
}

SitesRun run_sites(const AllocationDecks& study, const std::vector<DeckCards>* cards, const std::vector<char>* touched,
                   Runner& runner, const RunOptions& base, std::vector<NonpointLoads>* nonpoint,
                   const std::vector<std::vector<ParameterChange>>* changes) {
  SitesRun out;
  // Sized once before any run, as the mouths below point into this vector and a reallocation would
  // leave them dangling.
  out.runs.resize(study.sites.size());
  if (nonpoint != nullptr) nonpoint->assign(study.sites.size(), NonpointLoads{});
  // The options come by value, so one site's changes do not leak into the next site's run. Returns
  // whether the run succeeded; only the first failure's message is kept.
  const auto run_site = [&](std::size_t s, RunOptions options) {
    const AllocationSite& site = study.sites[s];
    if (changes != nullptr) options.changes.insert(options.changes.end(), (*changes)[s].begin(), (*changes)[s].end());
    if (touched != nullptr && (*touched)[s]) {
      out.runs[s] = runner.run(Deck::from_text((*cards)[s].text(), site.deck->path()), options);
    } else {
      out.runs[s] = runner.run(*site.deck, options);
    }
    // Read straight after the run, since the runner is shared by all sites and its state belongs
    // to the latest one.
    if (nonpoint != nullptr && out.runs[s].ok) (*nonpoint)[s] = nonpoint_of(runner.state());
    if (!out.runs[s].ok && out.message.empty()) {
      const std::string name = site_name(site);
      out.message = (name.empty() ? "" : name + ": ") + first_message(out.runs[s]);
    }
    return out.runs[s].ok;
  };
  for (std::size_t m = 0; m < study.members.size(); ++m) {
    const auto first = static_cast<std::size_t>(study.first_site[m]);
    const Network* network = study.members[m].network;
    if (network == nullptr) {
      run_site(first, base);
      continue;
    }
    // The reaches from the headwaters down, each given its tributaries' outflows.
    std::vector<char> failed(static_cast<std::size_t>(network->size()), 0);
    // A tributary has to run before the reach it joins, because its mouth is an input there. A
    // failed tributary marks the reach as failed too, so the failure passes down to everything
    // below it, while other branches and members still run.
    for (int r : network->order()) {
      const NetworkReach& reach = network->reach(r);
      std::vector<const Mouth*> mouths(static_cast<std::size_t>(network->size()), nullptr);
      bool inputs = true;
      for (const NetworkJoin& j : reach.inflows) {
        const auto t = static_cast<std::size_t>(j.tributary);
        inputs = inputs && !failed[t];
        mouths[t] = &out.runs[first + t].mouth;
      }
      if (!inputs) {
        failed[static_cast<std::size_t>(r)] = 1;
        continue;
      }
      RunOptions options = base;
      options.added_inflows = network->inflows_into(r, mouths);
      if (!run_site(first + static_cast<std::size_t>(r), options)) failed[static_cast<std::size_t>(r)] = 1;
    }
  }
  out.ok = out.message.empty();
  // Also catches reaches that were skipped, whose results keep ok false; the text below serves
  // only when no run left a message.
  for (const RunResult& r : out.runs) out.ok = out.ok && r.ok;
  if (!out.ok && out.message.empty()) out.message = "a reach below one that failed did not run";
  return out;
}

SitePoint closest_point(const AllocationDecks& study, const std::vector<RunResult>& runs, const std::vector<int>& sites) {
  SitePoint closest;
  BindingPoint& b = closest.point;
  // The first junction with a standard is taken without comparing, as there is no earlier margin
  // to compare with.
  bool first = true;
  const auto consider = [&](std::size_t s) {
    const AllocationSite& site = study.sites[s];
    const RunResult& r = runs[s];
    // Bounded by both the profile and the list of standards, so a junction beyond either is not
    // considered. Junction j has its standard at j - 1.
    for (int j = 1; j <= r.profiles.points && static_cast<std::size_t>(j) <= site.at.size(); ++j) {
      const float standard = site.at[static_cast<std::size_t>(j - 1)];
      if (std::isnan(standard)) continue;
      const float value = r.profiles.value(graphics::record::dissolved_oxygen, j);
      if (first || value - standard < b.margin()) {
        b = {site.deck_name, site.reach_name, j, r.profiles.mile[static_cast<std::size_t>(j - 1)], value, standard};
        closest.site = static_cast<int>(s);
        first = false;
      }
    }
  };
  if (sites.empty()) {
    for (std::size_t s = 0; s < runs.size(); ++s) consider(s);
  } else {
    for (int s : sites) consider(static_cast<std::size_t>(s));
  }
  return closest;
}

// One name per site in the sites' order, so that codes split by these units line up with the
// changes run_sites takes by site. An unnamed deck read from decks/summer.dat is called "summer";
// the reaches of an unnamed network share the stem of the network's file.
std::vector<UnitName> unit_names(const AllocationDecks& study) {
  std::vector<UnitName> names;
  for (const AllocationSite& site : study.sites) {
    const Network* network = study.members[static_cast<std::size_t>(site.member)].network;
    const std::string& file = network != nullptr ? network->path() : site.deck->path();
    names.push_back({site.deck_name.empty() ? std::filesystem::path(file).stem().string() : site.deck_name, site.reach_name});
  }
  return names;
}

}  // namespace halveron::engine
