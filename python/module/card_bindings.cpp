// The deck's cards for Python: listed, found by kind, group, code or label, and edited in
// their own columns. Every edit gives the deck a new text for the runs that follow.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "bindings.h"
#include "engine/deck/deck_cards.h"
#include "text.h"

namespace halveron::python {

namespace {

using engine::CardField;
using engine::CardKind;
using engine::DeckCards;
using engine::EditStatus;

// Lists, finds and edits a deck's cards for Python, which refers to a card by its position in the
// deck. Lookups return positions or card tuples, and the reading and editing calls take a
// position, a label or a code. All of them work on the one DeckCards that the DeckHandle parses on
// first use. An edit changes those cards first, and edited() then turns their text into the deck;
// without that second step runs would go on reading the old text.
constexpr int kKinds = static_cast<int>(CardKind::unread) + 1;

CardKind kind_of(const std::string& name) {
  // The names come from the engine's own kind_name, so no second table has to be kept in step. The
  // search ends at CardKind::unread, so a kind numbered after it would not be found here.
  for (int k = 0; k < kKinds; ++k) {
    if (engine::kind_name(static_cast<CardKind>(k)) == name) return static_cast<CardKind>(k);
  }
  raise_argument_error("unknown card kind '" + name + "'");
}

CardField field_of(const std::string& name) {
  if (const auto field = engine::find_field(name)) return *field;
  raise_argument_error("unknown field '" + name + "'");
}

// Positions run from 0 to size - 1 and do not count back from the end as Python indexes do: with 5
// cards, both 5 and -1 are refused.
void check_position(const DeckCards& cards, int position) {
  if (position < 0 || position >= cards.size()) {
    raise_argument_error("no card at position " + std::to_string(position) + " (the deck has " + std::to_string(cards.size()) +
                ")");
  }
}

py::list card_list(const DeckCards& cards) {
  // The list is created at full length with empty slots, so the loop must fill every one before
  // Python sees it.
  py::list out(static_cast<std::size_t>(cards.size()));
  for (int p = 0; p < cards.size(); ++p) {
    const engine::Card& c = cards.card(p);
    out[static_cast<std::size_t>(p)] = py::make_tuple(p, std::string(engine::kind_name(c.kind)), c.line, to_str(c.text),
                                                      to_str(c.group), to_str(c.code), c.parent, c.count);
  }
  return out;
}

// Only refusals have a text. ok and rounded fall to the default and give an empty string, so
// callers test for those two first.
std::string refusal(EditStatus status, int position, const std::string& field) {
  const std::string where = field + " of the card at position " + std::to_string(position);
  switch (status) {
    case EditStatus::no_such_field: return "the card at position " + std::to_string(position) + " has no " + field;
    case EditStatus::structural: return "the " + where + " is a count: changing it would change what the lines mean";
    case EditStatus::not_a_number: return "the value for the " + where + " is not a number that fits it";
    case EditStatus::out_of_range: return "the value for the " + where + " does not fit its columns";
    default: return {};
  }
}

// The value now in the field and whether it had to be rounded to fit; a refusal raises.
py::tuple edit_outcome(const engine::EditResult& r, int position, const std::string& field) {
  // A rounded value has been written, so it counts as success and is reported by the flag in the
  // tuple.
  if (r.status != EditStatus::ok && r.status != EditStatus::rounded) raise_argument_error(refusal(r.status, position, field));
  return py::make_tuple(r.written, r.status == EditStatus::rounded);
}

float field_value(DeckHandle& d, int position, const std::string& field) {
  check_position(d.cards(), position);
  const engine::CardValue v = d.cards().value(position, field_of(field));
  if (!v.ok) raise_argument_error("the card at position " + std::to_string(position) + " has no " + field + " that reads as a number");
  return v.value;
}

py::tuple set_field(DeckHandle& d, int position, const std::string& field, double value) {
  check_position(d.cards(), position);
  // The value is narrowed from double to float before the engine sees it, so the written value
  // returned may differ slightly from the one passed in.
  const engine::EditResult r = d.cards().set_value(position, field_of(field), static_cast<float>(value));
  // A refused edit leaves the deck's text as it was; edit_outcome then raises for it.
  if (r.status == EditStatus::ok || r.status == EditStatus::rounded) d.edited();
  return edit_outcome(r, position, field);
}

py::list scale_loads(DeckHandle& d, const std::string& label, double factor, const std::vector<std::string>& groups) {
  const engine::LabelMatch match = d.cards().find_load(label, groups);
  if (!match.error.empty()) raise_argument_error(match.error);
  py::list out;
  for (const int p : match.cards) {
    const engine::EditResult r = d.cards().scale_concentration(p, factor);
    if (r.status != EditStatus::ok && r.status != EditStatus::rounded) {
      // Cards scaled before the refusal stay scaled, so the deck's text is brought into line with
      // them before raising. If the second of three matches is refused, the first keeps its new
      // value and the third is not tried.
      d.edited();
      raise_argument_error(refusal(r.status, p, "concentration"));
    }
    out.append(py::make_tuple(p, r.written, r.status == EditStatus::rounded));
  }
  // One call after the loop rebuilds the text once, however many cards matched.
  d.edited();
  return out;
}

py::tuple apply_change(DeckHandle& d, const std::string& code, double value) {
  const engine::ChangeResult r = d.cards().apply_change({code, static_cast<float>(value)});
  using engine::ChangeStatus;
  if (r.status != ChangeStatus::ok && r.status != ChangeStatus::rounded) raise_argument_error(r.message);
  d.edited();
  return py::make_tuple(r.values_changed, r.status == ChangeStatus::rounded, r.message);
}

template <typename F>
auto positions(F find) {
  // The lookup is captured by value because the returned function outlives this call. The cards
  // are fetched at each call, so a lookup sees earlier edits.
  return [find](DeckHandle& d, const std::string& name) { return find(d.cards(), name); };
}

}  // namespace

void bind_cards(py::class_<DeckHandle>& deck) {
  deck.def("cards", [](DeckHandle& d) { return card_list(d.cards()); })
      .def("problem",
           [](DeckHandle& d) { return py::make_tuple(d.cards().problem().line, to_str(d.cards().problem().text)); })
      .def("of_kind", positions([](const DeckCards& c, const std::string& k) { return c.of_kind(kind_of(k)); }))
      .def("in_group", positions([](const DeckCards& c, const std::string& g) { return c.in_group(g); }))
      .def("with_code", positions([](const DeckCards& c, const std::string& code) { return c.with_code(code); }))
      .def("data_lines",
           [](DeckHandle& d, int position) {
             check_position(d.cards(), position);
             return d.cards().data_lines(position);
           })
      .def("find_load",
           [](DeckHandle& d, const std::string& label, const std::vector<std::string>& groups) {
             const engine::LabelMatch match = d.cards().find_load(label, groups);
             if (!match.error.empty()) raise_argument_error(match.error);
             return match.cards;
           })
      .def("value", &field_value)
      .def("set_value", &set_field)
      .def("scale_loads", &scale_loads)
      .def("apply_change", &apply_change)
      .def("add_comment", [](DeckHandle& d, const py::handle& text) {
        // The text is converted before the cards are touched, so text that cannot be converted
        // raises with the deck unchanged.
        d.cards().add_comment(to_bytes(text));
        d.edited();
      });
}

}  // namespace halveron::python
