#pragma once

// The layout half of an element's style: the flexbox subset the UI layer supports. Every box is a
// flex container with border-box sizing; lengths are logical pixels (rems are resolved by the caller)
// or fractions of the containing size. Plain values, cheap to copy.

#include <cstdint>

namespace gui::layout {

template <class T>
struct Size {
  T width{};
  T height{};
  bool operator==(const Size&) const = default;
};

template <class T>
struct Point {
  T x{};
  T y{};
  bool operator==(const Point&) const = default;
};

template <class T>
struct Edges {
  T top{};
  T right{};
  T bottom{};
  T left{};
  bool operator==(const Edges&) const = default;
};

// `auto` (or `none` for max sizes), pixels, or a fraction of the containing block's size
// (`relative(0.5)` is CSS's 50 %). A fraction of an indefinite size behaves as `auto`.
struct Dimension {
  enum class Kind : std::uint8_t { Auto, Pixels, Fraction };
  Kind kind = Kind::Auto;
  float value = 0;

  static constexpr Dimension auto_() { return {}; }
  static constexpr Dimension px(float v) { return {Kind::Pixels, v}; }
  static constexpr Dimension relative(float fraction) { return {Kind::Fraction, fraction}; }
  constexpr bool is_auto() const { return kind == Kind::Auto; }
  bool operator==(const Dimension&) const = default;
};

enum class Display : std::uint8_t { Flex, None };
enum class Position : std::uint8_t { Relative, Absolute };
enum class FlexDirection : std::uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : std::uint8_t { NoWrap, Wrap };
enum class JustifyContent : std::uint8_t { FlexStart, FlexEnd, Center, SpaceBetween };
enum class AlignItems : std::uint8_t { Stretch, FlexStart, FlexEnd, Center };
enum class AlignSelf : std::uint8_t { Auto, Stretch, FlexStart, FlexEnd, Center };
enum class AlignContent : std::uint8_t { Stretch, FlexStart, FlexEnd, Center, SpaceBetween };
enum class Overflow : std::uint8_t { Visible, Hidden, Scroll };

struct Style {
  Display display = Display::Flex;
  Position position = Position::Relative;
  FlexDirection flex_direction = FlexDirection::Row;
  FlexWrap flex_wrap = FlexWrap::NoWrap;
  JustifyContent justify_content = JustifyContent::FlexStart;
  AlignItems align_items = AlignItems::Stretch;
  AlignSelf align_self = AlignSelf::Auto;
  AlignContent align_content = AlignContent::Stretch;

  // width: the column gap (between boxes side by side), height: the row gap.
  Size<float> gap{};
  float flex_grow = 0;
  float flex_shrink = 1;
  Dimension flex_basis{};

  Size<Dimension> size{};
  Size<Dimension> min_size{};  // auto: the automatic minimum of a flex item
  Size<Dimension> max_size{};  // auto: none

  Edges<float> margin{};  // may be negative
  Edges<float> padding{};
  Edges<float> border{};  // widths; part of the border box
  // Offsets of a relative box, or the placement of an absolute one within its parent's padding box.
  Edges<Dimension> inset{};
  Point<Overflow> overflow{};
};

}  // namespace gui::layout
