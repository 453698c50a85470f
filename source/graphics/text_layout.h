#pragma once
// Placing the texts of a graph so that none covers another: each text gets the first of its
// candidate positions whose box is clear of every text placed before it. Boxes are in pixels,
// x to the right and y downwards from a reference corner the caller chooses; a text's box
// spans its characters without leading and trailing blanks and the font's full cell height.

#include <optional>
#include <string_view>
#include <vector>

#include "graphics/drawing_surface.h"

namespace halveron::graphics::render {

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Boxes that share more than a hair of area (touching edges do not count).
bool overlaps(const Box& a, const Box& b);

struct Anchor {
  double x = 0, y = 0;  // top-left corner of the text as drawn (turned with it for 900)
};

class TextLayout {
 public:
  // Texts must lie inside `area`; `surface` measures them in its current font.
  TextLayout(const graphics::DrawingSurface& surface, Box area) : surface_(surface), area_(area) {}

  // The box of `text` drawn at `at`, unturned or turned 90 degrees counter-clockwise.
  Box box_of(std::string_view text, Anchor at, bool turned = false) const;
  bool is_free(const Box& b) const { return is_free(b, placed_.size()); }
  // Clear of the area's edges and of the first `count` boxes placed.
  bool is_free(const Box& b, std::size_t count) const;
  // The first placed box that `b` overlaps; nullptr when none does.
  const Box* first_overlap(const Box& b) const;
  // The first of `candidates` where `text` lies inside the area, clear of the placed boxes;
  // its box is kept. Nothing when no candidate fits.
  std::optional<Anchor> place(std::string_view text, const std::vector<Anchor>& candidates, bool turned = false);
  // From `start`, moved up (`upwards`) or down just past each box it meets until it is
  // clear; nothing when it leaves the area across or moves more than `reach` pixels.
  std::optional<Anchor> place_moving(std::string_view text, Anchor start, bool upwards, double reach = 2000);
  // Texts along one axis in order: each must be clear of the boxes placed before the first
  // of them and of the last one shown; those shown are kept by `end_sequence`.
  bool place_in_sequence(std::string_view text, Anchor at, bool turned = false);
  void begin_sequence();
  void end_sequence();
  // A box that later texts must keep clear of, whatever it holds.
  void reserve(const Box& b) { placed_.push_back(b); }
  const std::vector<Box>& placed() const { return placed_; }
  const Box& area() const { return area_; }

 private:
  const graphics::DrawingSurface& surface_;
  Box area_;
  std::vector<Box> placed_;
  std::size_t sequence_base_ = 0;
  std::vector<Box> sequence_;
};

// Candidates from `start` moving by (dx, dy) pixels each step, `steps` of them after it.
std::vector<Anchor> stepping(Anchor start, double dx, double dy, int steps);

}  // namespace halveron::graphics::render
