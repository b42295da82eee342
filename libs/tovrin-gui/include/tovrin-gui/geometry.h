/*
 * Small value types that are copied freely and compared member by member, floats exactly and
 * without tolerance. Bounds is built from a Point and a Size and works out its edges from them on
 * each call, so changing a field leaves nothing stale. The colour functions unpack an integer into
 * float channels and are usable in constant expressions.
 */
#pragma once

// Plain geometry and colour values. Coordinates are logical pixels of a window's content area,
// origin at its top-left, y downwards.

#include <algorithm>
#include <cstdint>

namespace gui {

struct Point {
  float x = 0;
  float y = 0;
  friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
  friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
  bool operator==(const Point&) const = default;
};

struct Size {
  float width = 0;
  float height = 0;
  bool operator==(const Size&) const = default;
};

struct Bounds {
  Point origin;
  Size size;

  float left() const { return origin.x; }
  float top() const { return origin.y; }
  float right() const { return origin.x + size.width; }
  float bottom() const { return origin.y + size.height; }
  Point center() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }
  // Half-open: the right and bottom edges are outside, so of two boxes meeting at x = 10 just the
  // right-hand one contains that x.
  bool contains(Point p) const { return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom(); }
  bool is_empty() const { return size.width <= 0 || size.height <= 0; }
  // Boxes that don't overlap give a size clamped to zero, not a negative one: x 0-10 against x
  // 20-25 yields left 20, width 0, which is_empty() reports.
  Bounds intersect(const Bounds& other) const {
    const float l = std::max(left(), other.left()), t = std::max(top(), other.top());
    const float r = std::min(right(), other.right()), b = std::min(bottom(), other.bottom());
    return {{l, t}, {std::max(0.0f, r - l), std::max(0.0f, b - t)}};
  }
  Bounds offset(Point by) const { return {origin + by, size}; }
  bool operator==(const Bounds&) const = default;
};

template <class T>
struct Edges {
  // Positional initialisation follows this order, clockwise from the top.
  T top{}, right{}, bottom{}, left{};
  static Edges all(T v) { return {v, v, v, v}; }
  bool operator==(const Edges&) const = default;
};

template <class T>
struct Corners {
  T top_left{}, top_right{}, bottom_right{}, bottom_left{};
  static Corners all(T v) { return {v, v, v, v}; }
  bool operator==(const Corners&) const = default;
};

// Colour with straight (not premultiplied) alpha, every channel 0-1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
  static constexpr Rgba transparent() { return {0, 0, 0, 0}; }
  static constexpr Rgba black() { return {0, 0, 0, 1}; }
  static constexpr Rgba white() { return {1, 1, 1, 1}; }
  bool is_transparent() const { return a <= 0; }
  Rgba with_alpha(float alpha) const { return {r, g, b, alpha}; }
  bool operator==(const Rgba&) const = default;
};

// rgb(0x16171B): opaque colour from 0xRRGGBB.
constexpr Rgba rgb(std::uint32_t hex) {
  // Bits above the low 24 are ignored. For 0x16171B red is 0x16 = 22, so 22 / 255, about 0.086.
  return {static_cast<float>((hex >> 16) & 0xFF) / 255.0f, static_cast<float>((hex >> 8) & 0xFF) / 255.0f,
          static_cast<float>(hex & 0xFF) / 255.0f, 1.0f};
}
// rgba(0x0000008F): colour from 0xRRGGBBAA.
constexpr Rgba rgba(std::uint32_t hex) {
  // All eight digits count: 0x16171B here reads as red 0 and alpha 0x1B / 255, about 0.11.
  return {static_cast<float>((hex >> 24) & 0xFF) / 255.0f, static_cast<float>((hex >> 16) & 0xFF) / 255.0f,
          static_cast<float>((hex >> 8) & 0xFF) / 255.0f, static_cast<float>(hex & 0xFF) / 255.0f};
}

}  // namespace gui
