/*
 * Turns the load names of an allocation request into the deck cards they stand for, and gives each
 * card the concentration its rule multiplies. find_loads settles the groups, then takes each name
 * through parse_name and find_in_member, refuses a card claimed twice, and calls set_bases last
 * because a shared concentration needs the complete set of loads. Functions that can fail return
 * an error text, with an empty string for success, and the first error ends the work. Output lists
 * may be partly filled by then, so a caller must not use them after an error.
 */
#include "engine/analysis/allocation_loads.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

#include "engine/files/csv_text.h"
#include "model/constituents.h"
#include "model/run_driver.h"
#include "records/record.h"

namespace halveron::engine {

namespace {

// Compares without regard to case. The casts are needed because toupper is undefined for a
// negative char, which a non-ASCII letter can be.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The whole text must be consumed: "12.5" is a number, "12.5x" and an empty text are not.
bool is_number(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return end != nullptr && *end == '\0';
}

bool any_site_has(const AllocationDecks& study, const std::string& group) {
  return std::any_of(study.sites.begin(), study.sites.end(), [&](const AllocationSite& s) { return s.cards.has_group(group); });
}

// The groups come out in this fixed order, whatever their order in the decks.
std::vector<std::string> default_groups(const AllocationDecks& study) {
  std::vector<std::string> groups;
  for (const char* g : {"CBOD", "NBOD", "NH3"}) {
    if (any_site_has(study, g)) groups.emplace_back(g);
  }
  return groups;
}

// The groups whose loads take up oxygen: a factor on them is what the standard limits.
std::string check_groups(const AllocationDecks& study, const std::vector<std::string>& groups) {
  for (const std::string& g : groups) {
    const model::Constituent* c = model::is_constituent_group(g) ? model::find_constituent(records::fixed(g, 4)) : nullptr;
    if (c == nullptr) return "group '" + g + "' is not in the deck";
    // The test is on the constituent's kinetics, not its name, so a valid group of another kind
    // gets its own message even when the deck has it.
    if (c->kinetics != model::Kinetics::cbod && c->kinetics != model::Kinetics::nitrogenous) {
      return "group '" + g + "' is not an oxygen-demanding load: the groups allocated are CBOD, NBOD and NH3";
    }
    if (!any_site_has(study, g)) return "group '" + g + "' is not in the deck";
  }
  return {};
}

// A load's name taken apart: the label (with @MILE, as a deck's cards are searched for it)
// and the member or reach it is narrowed to.
struct LoadName {
  std::string label;
  int member = -1;    // LABEL@DECK
  std::string reach;  // LABEL@REACH
};

std::string parse_name(const AllocationDecks& study, const std::string& name, LoadName& out) {
  out.label = name;
  const std::size_t at = name.rfind('@');
  // With no names in the study a qualifier can't be a deck or reach, so the text goes to the card
  // search untouched.
  if (at == std::string::npos || !study.named()) return {};
  const std::string qualifier = name.substr(at + 1);
  const std::size_t colon = qualifier.find(':');
  const std::string which = qualifier.substr(0, colon);
  int member = -1;
  bool reach = false;
  for (std::size_t m = 0; m < study.members.size(); ++m) {
    if (!study.members[m].name.empty() && same_name(study.members[m].name, which)) member = static_cast<int>(m);
  }
  for (const AllocationSite& s : study.sites) reach = reach || (!s.reach_name.empty() && same_name(s.reach_name, which));
  if (member >= 0 && reach) return "load '" + name + "': " + which + " names both a deck and a reach";
  if (member < 0 && !reach) {
    // Names are tried before numbers, so a reach called "12" wins over mile 12. The number is
    // accepted without a colon only, since a colon promises a name in front of it.
    if (colon == std::string::npos && is_number(qualifier)) return {};  // LABEL@MILE
    return "load '" + name + "': no deck or reach is named " + which;
  }
  out.label = name.substr(0, at);
  // The mile after the colon is put back behind the label, in the LABEL@MILE form the card search
  // takes.
  if (colon != std::string::npos) out.label.append("@").append(qualifier, colon + 1);
  // Stays -1 when the qualifier is a reach, so the load is then looked for in every member that
  // has that reach.
  out.member = member;
  if (reach) out.reach = which;
  return {};
}

std::string named_prefix(const AllocationSite& site) {
  const std::string name = site_name(site);
  return name.empty() ? name : name + ": ";
}

// The load's cards in one member: in exactly one of its decks (reaches) that may have it.
std::string find_in_member(const AllocationDecks& study, int member, const std::string& name, const LoadName& n,
                           const std::vector<std::string>& groups, bool& has_reach, std::vector<Target>& out) {
  std::vector<int> candidates;
  for (std::size_t s = 0; s < study.sites.size(); ++s) {
    const AllocationSite& site = study.sites[s];
    if (site.member == member && (n.reach.empty() || same_name(site.reach_name, n.reach))) candidates.push_back(static_cast<int>(s));
  }
  // A member without the named reach is not an error: parse_name has already made sure that some
  // site of the study has it.
  has_reach = !candidates.empty();
  if (candidates.empty()) return {};
  std::vector<int> found;
  std::string labelled;  // why a deck that has the label has no card of it to allocate
  for (int s : candidates) {
    const AllocationSite& site = study.sites[static_cast<std::size_t>(s)];
    const LabelMatch m = site.cards.find_load(n.label, groups);
    if (m.cards.empty()) {
      // With a single deck to look in, its own error says most. With several, a miss in one is
      // normal, and just the first deck that has the label but no usable card is remembered.
      if (candidates.size() == 1) return named_prefix(site) + m.error;
      if (m.labelled && labelled.empty()) labelled = named_prefix(site) + m.error;
      continue;
    }
    found.push_back(s);
    // The card's present concentration is recorded here; the base has to wait for set_bases.
    for (int p : m.cards) out.push_back({s, p, site.cards.value(p, CardField::concentration).value, 0.0, 1.0});
  }
  const AllocationSite& first = study.sites[static_cast<std::size_t>(candidates.front())];
  const std::string deck = first.deck_name.empty() ? "" : "deck " + first.deck_name + ": ";
  if (found.empty() && !labelled.empty()) return labelled;
  if (found.empty()) return deck + "no reach has a load card labelled '" + n.label + "'";
  // Within one member a label may match in one reach only, as two matches could be different
  // outfalls. The same label in different members is taken as the same load.
  if (found.size() > 1) {
    std::string reaches;
    for (int s : found) reaches += (reaches.empty() ? "" : ", ") + study.sites[static_cast<std::size_t>(s)].reach_name;
    return deck + "load '" + name + "' is in the reaches " + reaches + ": name one as " + n.label + "@REACH";
  }
  return {};
}

// Every card of the load in the study: in every member it applies to.
std::string find_load(const AllocationDecks& study, const std::string& name, const std::vector<std::string>& groups,
                      AllocationLoad& load) {
  LoadName n;
  if (const std::string e = parse_name(study, name, n); !e.empty()) return e;
  load.name = name;
  for (std::size_t m = 0; m < study.members.size(); ++m) {
    if (n.member >= 0 && n.member != static_cast<int>(m)) continue;
    bool has_reach = false;
    // Targets from successive members are appended to the same load, so one name can cover many
    // decks.
    if (const std::string e = find_in_member(study, static_cast<int>(m), name, n, groups, has_reach, load.targets); !e.empty()) {
      return e;
    }
  }
  return {};
}

// The base each rule multiplies: the card's own concentration, the flow-weighted mean of the
// named loads in the card's group, or the load's raw concentration.
std::string set_bases(const AllocationDecks& study, const AllocationRequest& q, std::vector<AllocationLoad>& loads) {
  const auto group_of = [&](const Target& t) { return study.sites[static_cast<std::size_t>(t.site)].cards.card(t.card).group; };
  const auto flow_of = [&](const Target& t) {
    return static_cast<double>(study.sites[static_cast<std::size_t>(t.site)].cards.value(t.card, CardField::flow).value);
  };
  // Summed over all loads and sites before any base is set. Flows of 2 and 6 cfs at 10 and 30 mg/L
  // give (20 + 180) / 8 = 25 mg/L as the base of both cards.
  std::map<std::string, std::pair<double, double>> mix;  // group: flow, flow times concentration
  for (const AllocationLoad& l : loads) {
    for (const Target& t : l.targets) {
      auto& [flow, load] = mix[group_of(t)];
      flow += flow_of(t);
      load += flow_of(t) * static_cast<double>(t.conc_before);
    }
  }
  for (AllocationLoad& l : loads) {
    for (Target& t : l.targets) {
      const std::string group = group_of(t);
      if (q.rule == AllocationRule::concentration) {
        const auto [flow, load] = mix[group];
        // Written as negated comparisons so that NaN is refused along with zero, before the
        // division.
        if (!(flow > 0.0) || !(load > 0.0)) return "the loads named carry no " + group + ": there is no concentration to share";
        t.base = load / flow;
      } else if (q.rule == AllocationRule::removal) {
        const RawConcentration* raw = nullptr;
        for (const RawConcentration& r : q.raw) {
          // An entry for this very group replaces whatever was found before; an entry without a
          // group is taken only while nothing has been found. The order of the request therefore
          // cannot let a general value displace a particular one.
          if (r.load == l.name && (r.group == group || (r.group.empty() && raw == nullptr))) raw = &r;
        }
        if (raw == nullptr) {
          return "the removal rule needs the raw concentration of load '" + l.name + "' in " + group + ": give --raw " + l.name +
                 "=MG_L";
        }
        t.base = raw->mg_l;
      } else {
        t.base = t.conc_before;
      }
    }
  }
  return {};
}

}  // namespace

std::string check_raw(const AllocationRequest& q) {
  if (!q.raw.empty() && q.rule != AllocationRule::removal) return "raw concentrations are given to the removal rule only";
  for (const RawConcentration& r : q.raw) {
    // Load names are compared exactly here, case included, so the raw entry must repeat the name
    // as the request spells it.
    if (std::find(q.loads.begin(), q.loads.end(), r.load) == q.loads.end()) {
      return "a raw concentration is given for load '" + r.load + "', which is not allocated";
    }
    if (!(r.mg_l > 0.0) || !std::isfinite(r.mg_l)) {
      return "the raw concentration " + significant_text(r.mg_l) + " mg/L of load '" + r.load + "' must be above 0 mg/L";
    }
  }
  return {};
}

std::string find_loads(const AllocationDecks& study, const AllocationRequest& q, std::vector<std::string>& groups,
                       std::vector<AllocationLoad>& loads) {
  groups = q.groups.empty() ? default_groups(study) : q.groups;
  if (groups.empty()) return "the deck has no CBOD, NBOD or NH3 group";
  if (const std::string e = check_groups(study, groups); !e.empty()) return e;
  for (const RawConcentration& r : q.raw) {
    if (!r.group.empty() && std::find(groups.begin(), groups.end(), r.group) == groups.end()) {
      return "a raw concentration of load '" + r.load + "' is given in " + r.group + ", which is not allocated";
    }
  }
  std::vector<std::pair<int, int>> taken;  // site, card
  for (const std::string& name : q.loads) {
    AllocationLoad load;
    if (const std::string e = find_load(study, name, groups, load); !e.empty()) return e;
    for (const Target& t : load.targets) {
      if (std::find(taken.begin(), taken.end(), std::pair{t.site, t.card}) != taken.end()) {
        const AllocationSite& site = study.sites[static_cast<std::size_t>(t.site)];
        return named_prefix(site) + "load '" + name + "' names a card that another named load names too (line " +
               std::to_string(site.cards.card(t.card).line) + ")";
      }
      taken.emplace_back(t.site, t.card);
    }
    // Appended, not assigned, so the caller should pass in an empty list; `groups`, by contrast,
    // is overwritten.
    loads.push_back(std::move(load));
  }
  return set_bases(study, q, loads);
}

}  // namespace halveron::engine
