// The permit's load table: the loading capacity of every allocated group at the allowed
// factors and its shares, wasteload allocation, load allocation and margin of safety.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/analysis/allocation_sites.h"
#include "engine/files/csv_text.h"
#include "model/constituents.h"
#include "model/quality_inputs.h"
#include "records/record.h"

namespace halveron::engine {

// Loads are held and summed in lb/day, and kg/day is worked out on request, so the two units
// cannot drift apart.
double LoadTableRow::kg_day() const { return lb_day * kKgPerLb; }
double GroupLoadTable::capacity_kg_day() const { return capacity_lb_day * kKgPerLb; }

namespace {

constexpr double kLb = model::kLbPerDayPerCfsMgL;
// Marks a row with no single place on the river, as for nonpoint loads and the margin. NaN is
// unequal even to itself, so a reader must test for it with isnan, not with ==.
const float kNoMile = std::numeric_limits<float>::quiet_NaN();

// The constant turns cfs times mg/L into lb/day, so the deck's flow and concentration must be in
// those units.
double card_load(const DeckCards& cards, int p) {
  return static_cast<double>(cards.value(p, CardField::flow).value) *
         static_cast<double>(cards.value(p, CardField::concentration).value) * kLb;
}

// One site's shares of a group: its allocated loads (wasteload), every other load card and its
// nonpoint load (load allocation); the capacity and the margin of safety added to.
void site_shares(const AllocationDecks& study, int s, const std::string& group, const std::vector<AllocationLoad>& loads,
                 const DeckCards& allowed, const DeckCards& with_mos, double nonpoint, GroupLoadTable& table,
                 double& margin) {
  const AllocationSite& site = study.sites[static_cast<std::size_t>(s)];
  std::vector<int> allocated;
  for (const AllocationLoad& l : loads) {
    for (const Target& t : l.targets) {
      // A load may have targets in several decks and groups; those that belong to another table
      // are passed over.
      if (t.site != s || site.cards.card(t.card).group != group) continue;
      allocated.push_back(t.card);
      const float mile = site.cards.value(t.card, CardField::mile).value;
      // The row shows what is left after the margin of safety, and the next line books the
      // difference. A card carrying 100 lb/day when allowed and 90 with the margin gives a row of
      // 90 and adds 10 to the margin.
      table.rows.push_back({LoadShare::wasteload, site.reach_name, l.name, mile, card_load(with_mos, t.card)});
      margin += card_load(allowed, t.card) - card_load(with_mos, t.card);
    }
  }
  for (int p : site.cards.in_group(group)) {
    if (site.cards.card(p).kind != CardKind::load) continue;
    // Capacity is added before the skip below, so allocated cards count at their full allowed
    // load. The wasteload, load and margin rows then sum to the capacity.
    table.capacity_lb_day += card_load(allowed, p);
    if (std::find(allocated.begin(), allocated.end(), p) != allocated.end()) continue;
    const float mile = site.cards.value(p, CardField::mile).value;
    table.rows.push_back({LoadShare::load, site.reach_name, site.cards.card(p).code + "@" + shortest_text(mile), mile,
                          card_load(allowed, p)});
  }
  if (nonpoint > 0.0) {
    table.capacity_lb_day += nonpoint;
    table.rows.push_back({LoadShare::load, site.reach_name, "nonpoint", kNoMile, nonpoint});
  }
}

// The kind of margin in words: the explicit reduction, or the probability it is implicit in.
std::string margin_source(const AllocationRequest& q) {
  // An explicit percentage takes precedence even when a probability was also requested.
  if (q.probability && !(q.mos_percent > 0.0)) return "implicit, probability " + significant_text(q.probability->probability);
  return "explicit " + fixed_text(q.mos_percent, 1) + " %";
}

}  // namespace

// The decks in `allowed` and `with_mos` are indexed by site, so both must run parallel to
// `study.sites`. Sites of one member are summed into one table per group, and a member without the
// group gets none.
LoadTable load_table(const AllocationDecks& study, const std::vector<AllocationLoad>& loads,
                     const std::vector<std::string>& groups, const std::vector<DeckCards>& allowed,
                     const std::vector<DeckCards>& with_mos, const std::vector<NonpointLoads>& nonpoint,
                     const AllocationRequest& request) {
  LoadTable out;
  out.mos_percent = request.mos_percent;
  if (request.probability) out.probability = request.probability->probability;
  for (std::size_t m = 0; m < study.members.size(); ++m) {
    for (const std::string& group : groups) {
      const model::Constituent* c = model::find_constituent(records::fixed(group, 4));
      GroupLoadTable table;
      table.deck = study.members[m].name;
      table.group = group;
      double margin = 0.0;
      bool any = false;
      for (std::size_t s = 0; s < study.sites.size(); ++s) {
        if (study.sites[s].member != static_cast<int>(m) || !study.sites[s].cards.has_group(group)) continue;
        any = true;
        // A site beyond the end of `nonpoint`, or a group with no constituent, counts as having no
        // nonpoint load.
        const double np = c != nullptr && s < nonpoint.size() ? nonpoint[s][static_cast<std::size_t>(c->modelled)] : 0.0;
        site_shares(study, static_cast<int>(s), group, loads, allowed[s], with_mos[s], np, table, margin);
      }
      if (!any) continue;
      table.rows.push_back({LoadShare::margin, "", margin_source(request), kNoMile, margin});
      out.groups.push_back(std::move(table));
    }
  }
  return out;
}

}  // namespace halveron::engine
