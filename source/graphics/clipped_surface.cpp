/*
 * Forwards drawing to an inner surface after cutting it at a rectangle held as ordered corners.
 * Lines are cut relative to pen_, the point the caller last asked for, which may lie outside;
 * inner_at_pen_ records whether the inner surface stands there too. Each line or text uses that
 * flag to decide whether a move must come first.
 */
#include "graphics/clipped_surface.h"

#include <algorithm>
#include <vector>

namespace halveron::graphics {

ClippedSurface::ClippedSurface(DrawingSurface& inner, double u1, double v1, double u2, double v2)
    : inner_(inner), u0_(std::min(u1, u2)), v0_(std::min(v1, v2)), u1_(std::max(u1, u2)), v1_(std::max(v1, v2)) {}

void ClippedSurface::move_to(double u, double v) {
  pen_ = {u, v};
  inner_.move_to(u, v);
  inner_at_pen_ = true;
}

// The segment's part inside the rectangle, by the parameters where it enters and leaves
// (Liang and Barsky); nothing when it misses.
void ClippedSurface::line_to(double u, double v) {
  const WorldPoint from = pen_;
  pen_ = {u, v};
  const double du = u - from.u, dv = v - from.v;
  double enter = 0, leave = 1;
  // A point at parameter t is within edge k when t * p[k] <= q[k]. With u limits 0 and 10, a level
  // line from u = -5 to 15 has du = 20, so enter = 5/20 = 0.25 and leave = 15/20 = 0.75, drawing u
  // from 0 to 10.
  const double p[4] = {-du, du, -dv, dv};
  const double q[4] = {from.u - u0_, u1_ - from.u, from.v - v0_, v1_ - from.v};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      // leave never exceeds 1, so 2 forces the miss below.
      if (q[k] < 0) enter = 2;  // parallel to that edge and outside it
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0) enter = std::max(enter, t);
    else leave = std::min(leave, t);
  }
  if (enter > leave) {
    inner_at_pen_ = false;
    return;
  }
  // Skipping the move keeps consecutive inside segments one joined path.
  if (enter > 0 || !inner_at_pen_) inner_.move_to(from.u + enter * du, from.v + enter * dv);
  if (leave < 1) {
    inner_.line_to(from.u + leave * du, from.v + leave * dv);
    inner_at_pen_ = false;
  } else {
    inner_.line_to(u, v);
    inner_at_pen_ = true;
  }
}

void ClippedSurface::filled_ellipse(double u1, double v1, double u2, double v2) {
  if (inside((u1 + u2) / 2, (v1 + v2) / 2)) inner_.filled_ellipse(u1, v1, u2, v2);
}

// The polygon cut by each edge of the rectangle in turn (Sutherland and Hodgman).
void ClippedSurface::filled_polygon(std::span<const WorldPoint> points) {
  std::vector<WorldPoint> shape(points.begin(), points.end());
  struct Edge {
    int axis;      // 0: u, 1: v
    double at;
    bool keep_above;
  };
  const Edge edges[4] = {{0, u0_, true}, {0, u1_, false}, {1, v0_, true}, {1, v1_, false}};
  for (const Edge& e : edges) {
    if (shape.empty()) return;
    const auto coord = [&e](const WorldPoint& w) { return e.axis == 0 ? w.u : w.v; };
    const auto kept = [&](const WorldPoint& w) { return e.keep_above ? coord(w) >= e.at : coord(w) <= e.at; };
    // Each pass feeds the next; an emptied shape ends the work.
    std::vector<WorldPoint> out;
    for (std::size_t k = 0; k < shape.size(); ++k) {
      const WorldPoint& a = shape[k];
      const WorldPoint& b = shape[(k + 1) % shape.size()];
      if (kept(a)) out.push_back(a);
      if (kept(a) != kept(b)) {
        // The divisor is nonzero, since a and b lie on different sides of the edge.
        const double t = (e.at - coord(a)) / (coord(b) - coord(a));
        out.push_back({a.u + t * (b.u - a.u), a.v + t * (b.v - a.v)});
      }
    }
    shape = std::move(out);
  }
  if (shape.size() >= 3) inner_.filled_polygon(shape);
}

void ClippedSurface::draw_text(std::string_view text) {
  // Text is not clipped, so it starts at the pen even outside the rectangle.
  if (!inner_at_pen_) inner_.move_to(pen_.u, pen_.v);
  inner_at_pen_ = true;
  inner_.draw_text(text);
}

}  // namespace halveron::graphics
