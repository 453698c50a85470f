/*
 * Texts are measured on the surface, turned into boxes and tested against the area and the boxes
 * already kept in `placed_`; an accepted box joins that list and blocks later texts. The font must
 * therefore be set on the surface before a text is placed. A sequence is bracketed by its begin
 * and end calls, and its boxes wait in a separate list until the end.
 */
#include "graphics/text_layout.h"

#include <cmath>

namespace halveron::graphics::render {

namespace {
constexpr double kHair = 0.01;  // pixels of rounding in the boxes
}  // namespace

// Example: spans 0..10 and 10..20 only touch, since 10 is not below 9.99.
bool overlaps(const Box& a, const Box& b) {
  return a.x0 < b.x1 - kHair && b.x0 < a.x1 - kHair && a.y0 < b.y1 - kHair && b.y0 < a.y1 - kHair;
}

// Turned text runs up from its anchor, so leading blanks and ink are subtracted from y. With 5
// pixels of blanks, 40 of ink and height 12 at (100, 200), the box is (105, 200)-(145, 212)
// unturned and (100, 155)-(112, 195) turned.
Box TextLayout::box_of(std::string_view text, Anchor at, bool turned) const {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {at.x, at.y, at.x, at.y};
  const std::size_t last = text.find_last_not_of(' ');
  const double before = surface_.text_width(text.substr(0, first));
  const double ink = surface_.text_width(text.substr(first, last + 1 - first));
  const double h = surface_.font_cell_height();
  if (turned) return {at.x, at.y - before - ink, at.x + h, at.y - before};
  return {at.x + before, at.y, at.x + before + ink, at.y + h};
}

bool TextLayout::is_free(const Box& b, std::size_t count) const {
  if (b.x0 < area_.x0 - kHair || b.x1 > area_.x1 + kHair || b.y0 < area_.y0 - kHair || b.y1 > area_.y1 + kHair) {
    return false;
  }
  for (std::size_t k = 0; k < count && k < placed_.size(); ++k) {
    if (overlaps(b, placed_[k])) return false;
  }
  return true;
}

const Box* TextLayout::first_overlap(const Box& b) const {
  for (const Box& p : placed_) {
    if (overlaps(b, p)) return &p;
  }
  return nullptr;
}

std::optional<Anchor> TextLayout::place_moving(std::string_view text, Anchor start, bool upwards, double reach) {
  Anchor at = start;
  while (std::abs(at.y - start.y) <= reach) {
    const Box b = box_of(text, at);
    if (b.x0 < area_.x0 - kHair || b.x1 > area_.x1 + kHair) return std::nullopt;
    const Box* hit = first_overlap(b);
    if (hit == nullptr) {
      placed_.push_back(b);
      return at;
    }
    // The move brings the edges together, which no longer counts as overlap. Going up, a box at
    // 50..62 that meets one at 55..67 moves by -7 to 43..55. Each move exceeds the hair and keeps
    // one direction, so the loop ends.
    at.y += upwards ? hit->y0 - b.y1 : hit->y1 - b.y0;
  }
  return std::nullopt;
}

void TextLayout::begin_sequence() {
  // Fixing the count here keeps the sequence's texts tested against earlier boxes only.
  sequence_base_ = placed_.size();
  sequence_.clear();
}

bool TextLayout::place_in_sequence(std::string_view text, Anchor at, bool turned) {
  const Box b = box_of(text, at, turned);
  if (!is_free(b, sequence_base_)) return false;
  // A rejected text leaves the last shown one as the neighbour to clear.
  if (!sequence_.empty() && overlaps(b, sequence_.back())) return false;
  sequence_.push_back(b);
  return true;
}

void TextLayout::end_sequence() {
  placed_.insert(placed_.end(), sequence_.begin(), sequence_.end());
  sequence_.clear();
}

std::optional<Anchor> TextLayout::place(std::string_view text, const std::vector<Anchor>& candidates, bool turned) {
  for (const Anchor& at : candidates) {
    const Box b = box_of(text, at, turned);
    if (is_free(b)) {
      placed_.push_back(b);
      return at;
    }
  }
  return std::nullopt;
}

std::vector<Anchor> stepping(Anchor start, double dx, double dy, int steps) {
  std::vector<Anchor> out;
  out.reserve(static_cast<std::size_t>(steps) + 1);
  // Step 0 is the start itself, so `steps` of 2 gives three anchors.
  for (int k = 0; k <= steps; ++k) out.push_back({start.x + k * dx, start.y + k * dy});
  return out;
}

}  // namespace halveron::graphics::render
