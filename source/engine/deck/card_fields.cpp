/*
 * Finds the columns of a number on a deck card from two parallel lists: the fields of the layout
 * the model reads the card by, and the meaning given here to each of them. The card's kind picks a
 * layout, the wanted field is searched in its list of meanings, and the same index picks the
 * columns. The enums are also turned into names through tables indexed by their values, so enum
 * and table must keep one order.
 */
#include "engine/deck/card_fields.h"

#include <array>

#include "model/flows.h"
#include "model/network_data.h"
#include "model/quality_inputs.h"
#include "model/run_driver.h"

namespace halveron::engine {

namespace {

// --- names ---------------------------------------------------------------------------------

constexpr std::array<std::string_view, 15> kKindNames = {
    "comment", "title", "network", "group", "data_code", "data_value", "data_line", "flow",
    "load", "fixed", "sens", "stop", "halt", "overlay", "unread"};

// In the order of CardField: field_name indexes by the enum value and find_field casts the index
// back, so a name out of place would be wrong both ways.
constexpr std::array<std::string_view, 14> kFieldNames = {
    "downstream_mile", "upstream_mile", "fall_line_mile", "sections", "number", "sequence", "mile",
    "value", "second_value", "inflow", "outflow", "flow", "concentration", "fixed_concentration"};

// --- where each kind of card keeps its numbers ------------------------------------------------

// The layout the model reads a kind of card by, and what each of its data fields holds
// (nothing: a label or a code). The columns come from the layout itself.
struct CardLayout {
  std::string_view layout;
  // Entry k describes field k of the layout; entries left out at the end stay empty and match no
  // field.
  std::array<std::optional<CardField>, 5> fields;
};

constexpr std::nullopt_t kLabel = std::nullopt;
constexpr CardLayout kNetworkCard = {
    model::kNetworkCardLayout,
    {CardField::downstream_mile, CardField::upstream_mile, CardField::fall_line_mile, CardField::sections}};
constexpr CardLayout kCodeCard = {model::kDataCodeLayout, {kLabel, CardField::number}};
constexpr CardLayout kDataLine = {model::kDataLineLayout,
                                  {CardField::sequence, CardField::mile, CardField::value, CardField::second_value}};
constexpr CardLayout kFlowCard = {model::kFlowCardLayout,
                                  {kLabel, CardField::mile, CardField::inflow, CardField::outflow}};
constexpr CardLayout kQualityCard = {
    model::kQualityCardLayout,
    {kLabel, CardField::mile, CardField::flow, CardField::concentration, CardField::fixed_concentration}};

const CardLayout* layout_of(CardKind kind) {
  switch (kind) {
    case CardKind::network: return &kNetworkCard;
    case CardKind::data_code:
    // Both kinds are read by one layout; whether the number is a count or a value depends on the
    // code alone.
    case CardKind::data_value: return &kCodeCard;
    case CardKind::data_line: return &kDataLine;
    case CardKind::flow: return &kFlowCard;
    case CardKind::load:
    case CardKind::fixed:
    case CardKind::sens: return &kQualityCard;
    default: return nullptr;
  }
}

}  // namespace

// For the mile of a data line the match is at index 1, after the sequence, so the second field of
// that layout is returned.
const records::LayoutField* field_columns(CardKind kind, CardField field) {
  const CardLayout* card = layout_of(kind);
  if (card == nullptr) return nullptr;
  const std::vector<records::LayoutField>& columns = records::layout_fields(card->layout);
  for (std::size_t k = 0; k < columns.size() && k < card->fields.size(); ++k) {
    if (card->fields[k] == field) return &columns[k];
  }
  return nullptr;
}

std::string_view kind_name(CardKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::string_view field_name(CardField field) { return kFieldNames[static_cast<std::size_t>(field)]; }

// The name must match exactly, case included.
std::optional<CardField> find_field(std::string_view name) {
  for (std::size_t k = 0; k < kFieldNames.size(); ++k) {
    if (kFieldNames[k] == name) return static_cast<CardField>(k);
  }
  return std::nullopt;
}

}  // namespace halveron::engine
