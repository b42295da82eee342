/*
 * Collects the look of an element as optional values and resolves them to concrete ones once the
 * rem size is known. Macro field lists generate the optional-valued structs, the box defaults and
 * the code that overlays one set on another, so these stay in step, while TextStyle is written out
 * by hand. Builder calls write into a StyleOptions, Style::refine copies the set fields over the
 * defaults, and the resolving methods then take the rem size as an argument. Text settings travel
 * in a nested refinement beside the box fields and stay optional even inside Style.
 */
#pragma once

// Style values. Rems resolve at layout time with the window's rem size, so set_rem_size during render
// takes effect in the same frame; nothing caches a resolved rem value across frames.

#include "tovrin-gui/geometry.h"
#include "tovrin-gui/input.h"
#include "tovrin-gui/layout/style.h"
#include "tovrin-gui/shared_string.h"

#include <optional>
#include <vector>

namespace gui {

// A number kept with its unit until it is needed, because rems depend on the window and fractions
// on a size unknown when the style is built. Both conversions ignore `value` when the kind is
// Auto.
struct Length {
  enum class Kind : unsigned char { Auto, Pixels, Rems, Fraction };
  Kind kind = Kind::Auto;
  float value = 0;
  bool is_auto() const { return kind == Kind::Auto; }
  // Pixels for absolute lengths; fractions resolve against `of` (0 when there is none).
  float to_pixels(float rem_size, float of = 0) const {
    // With a rem size of 16, rem(1.5) gives 24. relative(0.5) gives 100 when `of` is 200, and 0
    // when the caller leaves `of` out. Auto also comes out as 0, so a caller that must tell auto
    // from zero has to ask is_auto() first.
    switch (kind) {
      case Kind::Auto: return 0;
      case Kind::Pixels: return value;
      case Kind::Rems: return value * rem_size;
      case Kind::Fraction: return value * of;
    }
    // Reached only if `kind` holds a value outside the enumerators, since each case above returns.
    return 0;
  }
  // Only rems are resolved here. Auto and fractions are handed on as such, because the size they
  // depend on is settled during layout; going through to_pixels would flatten both to 0.
  layout::Dimension to_dimension(float rem_size) const {
    switch (kind) {
      case Kind::Auto: return layout::Dimension::auto_();
      case Kind::Pixels: return layout::Dimension::px(value);
      case Kind::Rems: return layout::Dimension::px(value * rem_size);
      case Kind::Fraction: return layout::Dimension::relative(value);
    }
    return {};
  }
  // Compares unit and number, not the resolved size: px(16) and rem(1) are unequal even when the
  // rem size is 16.
  bool operator==(const Length&) const = default;
};

constexpr Length px(float v) { return {Length::Kind::Pixels, v}; }
constexpr Length rem(float v) { return {Length::Kind::Rems, v}; }
constexpr Length relative(float fraction) { return {Length::Kind::Fraction, fraction}; }
// An empty initializer is enough because Length defaults to Kind::Auto. The trailing underscore is
// needed since auto is a keyword.
constexpr Length auto_() { return {}; }

struct BoxShadow {
  Rgba color;
  Point offset;
  float blur = 0;
  float spread = 0;
  bool inset = false;
  bool operator==(const BoxShadow&) const = default;
};

enum class TextAlign : unsigned char { Left, Center, Right };
enum class TextOverflow : unsigned char { None, EllipsisEnd, EllipsisMiddle };

// The inherited text style, resolved: sizes in pixels.
struct TextStyle {
  SharedString font_family = "DejaVu Sans";
  float font_size = 16;
  Length line_height = relative(1.25);   // absolute, or a multiple of the font size
  int font_weight = 400;
  bool italic = false;
  Rgba color = Rgba::black();
  TextAlign align = TextAlign::Left;
  bool nowrap = false;
  TextOverflow overflow = TextOverflow::None;
  int line_clamp = 0;   // 0: no clamp
  bool underline = false;
  bool strikethrough = false;

  // A fraction counts against the font size, not a container: the defaults 1.25 and 16 give 20 px.
  // It is handled apart because to_pixels without `of` would return 0 for it. An Auto line height
  // resolves to 0.
  float line_height_px(float rem_size) const {
    return line_height.kind == Length::Kind::Fraction ? line_height.value * font_size : line_height.to_pixels(rem_size);
  }
};

// Every text field optional; refine() overlays the fields that are set.
#define GUI_TEXT_STYLE_FIELDS(X)                      \
  X(SharedString, font_family)                        \
  X(Length, text_size)                                \
  X(Length, line_height)                              \
  X(int, font_weight)                                 \
  X(bool, italic)                                     \
  X(Rgba, color)                                      \
  X(TextAlign, align)                                 \
  X(bool, nowrap)                                     \
  X(TextOverflow, overflow)                           \
  X(int, line_clamp)                                  \
  X(bool, underline)                                  \
  X(bool, strikethrough)

// One optional per listed field, so "not set" stays distinct from "set to the default value". A
// new text field goes into the list above and, separately, into TextStyle.
struct TextStyleRefinement {
// GUI_X is defined anew for each expansion and removed right after it; without the #undef the
// next, different definition would clash with this one.
#define GUI_X(type, name) std::optional<type> name;
  GUI_TEXT_STYLE_FIELDS(GUI_X)
#undef GUI_X
  void refine(const TextStyleRefinement& other) {
// Tests for presence, not for truth: a `nowrap` set to false replaces an earlier true. An unset
// field leaves the current one alone, so refining can never return a field to unset.
#define GUI_X(type, name) \
  if (other.name) name = other.name;
    GUI_TEXT_STYLE_FIELDS(GUI_X)
#undef GUI_X
  }
  // Counts fields that are set, whatever they hold: with just `italic` set to false, this returns
  // false.
  bool empty() const {
    bool any = false;
#define GUI_X(type, name) any = any || name.has_value();
    GUI_TEXT_STYLE_FIELDS(GUI_X)
#undef GUI_X
    return !any;
  }
  // Needs the rem size because text_size is still a Length here, while TextStyle keeps font_size
  // in pixels.
  void apply_to(TextStyle& style, float rem_size) const;
};

// Layout and visual properties of one element.
#define GUI_STYLE_FIELDS(X)                                                     \
  X(layout::Display, display, layout::Display::Flex)                            \
  X(layout::Position, position, layout::Position::Relative)                     \
  X(layout::FlexDirection, flex_direction, layout::FlexDirection::Row)          \
  X(layout::FlexWrap, flex_wrap, layout::FlexWrap::NoWrap)                      \
  X(layout::JustifyContent, justify_content, layout::JustifyContent::FlexStart) \
  X(layout::AlignItems, align_items, layout::AlignItems::Stretch)               \
  X(layout::AlignSelf, align_self, layout::AlignSelf::Auto)                     \
  X(layout::AlignContent, align_content, layout::AlignContent::Stretch)         \
  X(Length, column_gap, px(0))                                                  \
  X(Length, row_gap, px(0))                                                     \
  X(float, flex_grow, 0.0f)                                                     \
  X(float, flex_shrink, 1.0f)                                                   \
  X(Length, flex_basis, auto_())                                                \
  X(Length, width, auto_())                                                     \
  X(Length, height, auto_())                                                    \
  X(Length, min_width, auto_())                                                 \
  X(Length, min_height, auto_())                                                \
  X(Length, max_width, auto_())                                                 \
  X(Length, max_height, auto_())                                                \
  X(Length, margin_top, px(0))                                                  \
  X(Length, margin_right, px(0))                                                \
  X(Length, margin_bottom, px(0))                                               \
  X(Length, margin_left, px(0))                                                 \
  X(Length, padding_top, px(0))                                                 \
  X(Length, padding_right, px(0))                                               \
  X(Length, padding_bottom, px(0))                                              \
  X(Length, padding_left, px(0))                                                \
  X(Length, border_top, px(0))                                                  \
  X(Length, border_right, px(0))                                                \
  X(Length, border_bottom, px(0))                                               \
  X(Length, border_left, px(0))                                                 \
  X(Length, top, auto_())                                                       \
  X(Length, right, auto_())                                                     \
  X(Length, bottom, auto_())                                                    \
  X(Length, left, auto_())                                                      \
  X(layout::Overflow, overflow_x, layout::Overflow::Visible)                    \
  X(layout::Overflow, overflow_y, layout::Overflow::Visible)                    \
  X(Rgba, background, Rgba::transparent())                                      \
  X(Rgba, border_color, Rgba::transparent())                                    \
  X(Length, radius_top_left, px(0))                                             \
  X(Length, radius_top_right, px(0))                                            \
  X(Length, radius_bottom_right, px(0))                                         \
  X(Length, radius_bottom_left, px(0))                                          \
  X(std::vector<BoxShadow>, box_shadow, {})                                     \
  X(float, opacity, 1.0f)                                                       \
  X(std::optional<Cursor>, cursor, std::nullopt)

// Declared ahead because Style::refine takes one by reference; the body of refine comes after
// StyleOptions is complete, as it reads the fields.
struct StyleOptions;

// A full set of box values: a default Style is a non-wrapping flex row with auto size, stretched
// items and no visible background. Its refinement and resolving methods leave inheritance of text
// to the caller.
struct Style {
// The third list argument becomes the member's default initializer. Macro arguments split at
// commas, and angle brackets do not protect them, so a template type with two parameters needs an
// alias before it can go in the list.
#define GUI_X(type, name, init) type name = init;
  GUI_STYLE_FIELDS(GUI_X)
#undef GUI_X
  TextStyleRefinement text;

  void refine(const StyleOptions& refinement);
  layout::Style to_layout(float rem_size) const;
  // No reference size is passed on, so a border given as a fraction or as auto resolves to 0. The
  // values are positional: top, right, bottom, left.
  Edges<float> border_widths(float rem_size) const {
    return {border_top.to_pixels(rem_size), border_right.to_pixels(rem_size), border_bottom.to_pixels(rem_size),
            border_left.to_pixels(rem_size)};
  }
  // Positional and clockwise from the top left. As with borders, a fraction has nothing to resolve
  // against: relative(0.5) gives a radius of 0, not half the box.
  Corners<float> corner_radii(float rem_size) const {
    return {radius_top_left.to_pixels(rem_size), radius_top_right.to_pixels(rem_size),
            radius_bottom_right.to_pixels(rem_size), radius_bottom_left.to_pixels(rem_size)};
  }
  // Judges the border by colour, not width: a coloured border of width 0 counts, while a wide
  // border left at the default transparent colour does not. Radii, opacity and text play no part.
  bool has_visuals() const {
    return !background.is_transparent() || (!border_color.is_transparent()) || !box_shadow.empty();
  }
};

// Builder methods shared by StyleRefinement and every styled element (Self is the derived type).
// Each writes into `refinement()`.
template <class Self>
class Styled;
struct StyleRefinement;

// Every field of Style, optional.
struct StyleOptions {
// The list's default is dropped and the type is wrapped in an optional, which makes `cursor` an
// optional of an optional. Outer unset means no opinion; outer set with an empty inner value
// clears the cursor.
#define GUI_X(type, name, init) std::optional<type> name;
  GUI_STYLE_FIELDS(GUI_X)
#undef GUI_X
  TextStyleRefinement text;

  void refine(const StyleOptions& other) {
// The later refinement wins field by field. box_shadow is a single field, so a set list replaces
// the earlier one whole instead of adding to it, and a set but empty list removes the shadows.
#define GUI_X(type, name, init) \
  if (other.name) name = other.name;
    GUI_STYLE_FIELDS(GUI_X)
#undef GUI_X
    text.refine(other.text);
  }
};

// Overlaying a refinement that sets only width to px(200) on a default Style gives width 200 and
// leaves height auto. Dereferencing strips just the outer optional, so the inner value of `cursor`
// is copied even when empty. Text is merged optional into optional and is not resolved here.
inline void Style::refine(const StyleOptions& r) {
#define GUI_X(type, name, init) \
  if (r.name) name = *r.name;
  GUI_STYLE_FIELDS(GUI_X)
#undef GUI_X
  text.refine(r.text);
}

// Self must derive from Styled<Self> and offer refinement(). Each builder returns the derived
// object, so the class's own methods stay reachable in a chain. All calls write to the same
// storage in order, so the last write to a field wins.
template <class Self>
class Styled {
 public:
  // Layout.
  Self& flex() { return set(&StyleOptions::display, layout::Display::Flex); }
  // Shares the display field with flex(), so whichever is called last decides. Direction, gaps and
  // sizes that were set are kept.
  Self& hidden() { return set(&StyleOptions::display, layout::Display::None); }
  Self& flex_row() { return set(&StyleOptions::flex_direction, layout::FlexDirection::Row); }
  Self& flex_col() { return set(&StyleOptions::flex_direction, layout::FlexDirection::Column); }
  Self& flex_row_reverse() { return set(&StyleOptions::flex_direction, layout::FlexDirection::RowReverse); }
  Self& flex_col_reverse() { return set(&StyleOptions::flex_direction, layout::FlexDirection::ColumnReverse); }
  Self& flex_wrap() { return set(&StyleOptions::flex_wrap, layout::FlexWrap::Wrap); }
  // The zero basis makes items share the room by grow factor alone, instead of starting from their
  // content size and sharing only what is left over.
  Self& flex_1() {
    r().flex_grow = 1.0f;
    r().flex_shrink = 1.0f;
    r().flex_basis = relative(0);
    return self();
  }
  // Leaves flex_basis untouched: after flex_1().flex_none() the basis is still relative(0), not
  // auto.
  Self& flex_none() {
    r().flex_grow = 0.0f;
    r().flex_shrink = 0.0f;
    return self();
  }
  Self& flex_grow(float v = 1) { return set(&StyleOptions::flex_grow, v); }
  Self& flex_shrink(float v = 1) { return set(&StyleOptions::flex_shrink, v); }
  Self& flex_shrink_0() { return set(&StyleOptions::flex_shrink, 0.0f); }
  Self& flex_basis(Length v) { return set(&StyleOptions::flex_basis, v); }
  Self& items_start() { return set(&StyleOptions::align_items, layout::AlignItems::FlexStart); }
  Self& items_end() { return set(&StyleOptions::align_items, layout::AlignItems::FlexEnd); }
  Self& items_center() { return set(&StyleOptions::align_items, layout::AlignItems::Center); }
  Self& items_stretch() { return set(&StyleOptions::align_items, layout::AlignItems::Stretch); }
  Self& self_start() { return set(&StyleOptions::align_self, layout::AlignSelf::FlexStart); }
  Self& self_end() { return set(&StyleOptions::align_self, layout::AlignSelf::FlexEnd); }
  Self& self_center() { return set(&StyleOptions::align_self, layout::AlignSelf::Center); }
  Self& self_stretch() { return set(&StyleOptions::align_self, layout::AlignSelf::Stretch); }
  Self& justify_start() { return set(&StyleOptions::justify_content, layout::JustifyContent::FlexStart); }
  Self& justify_end() { return set(&StyleOptions::justify_content, layout::JustifyContent::FlexEnd); }
  Self& justify_center() { return set(&StyleOptions::justify_content, layout::JustifyContent::Center); }
  Self& justify_between() { return set(&StyleOptions::justify_content, layout::JustifyContent::SpaceBetween); }
  Self& content_start() { return set(&StyleOptions::align_content, layout::AlignContent::FlexStart); }
  Self& content_center() { return set(&StyleOptions::align_content, layout::AlignContent::Center); }
  Self& content_between() { return set(&StyleOptions::align_content, layout::AlignContent::SpaceBetween); }
  // Sets both axes, so a single-axis call has to follow it: gap(px(8)) then gap_x(px(4)) ends with
  // columns 4 and rows 8, while the reverse order ends with 8 for both.
  Self& gap(Length v) {
    r().column_gap = v;
    r().row_gap = v;
    return self();
  }
  Self& gap_x(Length v) { return set(&StyleOptions::column_gap, v); }
  Self& gap_y(Length v) { return set(&StyleOptions::row_gap, v); }

  Self& w(Length v) { return set(&StyleOptions::width, v); }
  Self& h(Length v) { return set(&StyleOptions::height, v); }
  Self& size(Length v) {
    r().width = v;
    r().height = v;
    return self();
  }
  Self& w_full() { return w(relative(1)); }
  Self& h_full() { return h(relative(1)); }
  Self& size_full() { return size(relative(1)); }
  Self& min_w(Length v) { return set(&StyleOptions::min_width, v); }
  Self& min_h(Length v) { return set(&StyleOptions::min_height, v); }
  Self& max_w(Length v) { return set(&StyleOptions::max_width, v); }
  Self& max_h(Length v) { return set(&StyleOptions::max_height, v); }

  // Fans out to all four sides, so order matters: a padding of 8 followed by pt of 2 leaves 2 at
  // the top and 8 elsewhere, while pt first is overwritten with 8.
  Self& p(Length v) { return px(v).py(v); }
  // Hides the free function px inside this class, so code here that needs a pixel length has to
  // write gui::px.
  Self& px(Length v) { return pl(v).pr(v); }
  Self& py(Length v) { return pt(v).pb(v); }
  Self& pt(Length v) { return set(&StyleOptions::padding_top, v); }
  Self& pr(Length v) { return set(&StyleOptions::padding_right, v); }
  Self& pb(Length v) { return set(&StyleOptions::padding_bottom, v); }
  Self& pl(Length v) { return set(&StyleOptions::padding_left, v); }
  Self& m(Length v) { return mx(v).my(v); }
  Self& mx(Length v) { return ml(v).mr(v); }
  Self& my(Length v) { return mt(v).mb(v); }
  Self& mt(Length v) { return set(&StyleOptions::margin_top, v); }
  Self& mr(Length v) { return set(&StyleOptions::margin_right, v); }
  Self& mb(Length v) { return set(&StyleOptions::margin_bottom, v); }
  Self& ml(Length v) { return set(&StyleOptions::margin_left, v); }

  Self& absolute() { return set(&StyleOptions::position, layout::Position::Absolute); }
  // The underscore keeps the free function relative visible inside the class; a member with that
  // name would hide it from w_full(), h_full(), size_full() and flex_1().
  Self& relative_() { return set(&StyleOptions::position, layout::Position::Relative); }
  Self& top(Length v) { return set(&StyleOptions::top, v); }
  Self& right(Length v) { return set(&StyleOptions::right, v); }
  Self& bottom(Length v) { return set(&StyleOptions::bottom, v); }
  Self& left(Length v) { return set(&StyleOptions::left, v); }
  // Writes only the four offsets. The position field keeps its value, so an element meant to leave
  // the flow needs absolute() as well.
  Self& inset(Length v) { return top(v).right(v).bottom(v).left(v); }

  Self& overflow_hidden() { return overflow_x_hidden().overflow_y_hidden(); }
  Self& overflow_x_hidden() { return set(&StyleOptions::overflow_x, layout::Overflow::Hidden); }
  Self& overflow_y_hidden() { return set(&StyleOptions::overflow_y, layout::Overflow::Hidden); }
  Self& overflow_x_scroll() { return set(&StyleOptions::overflow_x, layout::Overflow::Scroll); }
  Self& overflow_y_scroll() { return set(&StyleOptions::overflow_y, layout::Overflow::Scroll); }

  // Box.
  Self& bg(Rgba c) { return set(&StyleOptions::background, c); }
  Self& border_color(Rgba c) { return set(&StyleOptions::border_color, c); }
  // Sets widths only. The border colour defaults to transparent, so a border meant to be seen
  // needs border_color() too.
  Self& border(Length width) { return border_t(width).border_r(width).border_b(width).border_l(width); }
  Self& border_1() { return border(gui::px(1)); }
  Self& border_t(Length v) { return set(&StyleOptions::border_top, v); }
  Self& border_r(Length v) { return set(&StyleOptions::border_right, v); }
  Self& border_b(Length v) { return set(&StyleOptions::border_bottom, v); }
  Self& border_l(Length v) { return set(&StyleOptions::border_left, v); }
  // Goes through the top and bottom pairs, so a later rounded_b of 0 leaves just the two upper
  // corners rounded.
  Self& rounded(Length v) { return rounded_t(v).rounded_b(v); }
  Self& rounded_t(Length v) {
    r().radius_top_left = v;
    r().radius_top_right = v;
    return self();
  }
  Self& rounded_b(Length v) {
    r().radius_bottom_left = v;
    r().radius_bottom_right = v;
    return self();
  }
  Self& rounded_tl(Length v) { return set(&StyleOptions::radius_top_left, v); }
  Self& rounded_tr(Length v) { return set(&StyleOptions::radius_top_right, v); }
  Self& rounded_br(Length v) { return set(&StyleOptions::radius_bottom_right, v); }
  Self& rounded_bl(Length v) { return set(&StyleOptions::radius_bottom_left, v); }
  // Replaces any list set before; several shadows have to be passed together in one call.
  Self& shadow(std::vector<BoxShadow> shadows) { return set(&StyleOptions::box_shadow, std::move(shadows)); }
  Self& opacity(float v) { return set(&StyleOptions::opacity, v); }
  // Fills both levels of the nested optional. Clearing a cursor has no builder here and takes a
  // direct write of an empty inner value to the field.
  Self& cursor(Cursor c) { return set(&StyleOptions::cursor, std::optional<Cursor>(c)); }
  Self& cursor_pointer() { return cursor(Cursor::PointingHand); }

  // Text (inherited by descendants).
  Self& font_family(SharedString f) { return set_text(&TextStyleRefinement::font_family, std::move(f)); }
  Self& text_size(Length v) { return set_text(&TextStyleRefinement::text_size, v); }
  // relative(1.5) means one and a half times the font size, so 21 px for a 14 px font; see
  // TextStyle::line_height_px.
  Self& line_height(Length v) { return set_text(&TextStyleRefinement::line_height, v); }
  Self& font_weight(int v) { return set_text(&TextStyleRefinement::font_weight, v); }
  Self& italic() { return set_text(&TextStyleRefinement::italic, true); }
  Self& text_color(Rgba c) { return set_text(&TextStyleRefinement::color, c); }
  Self& text_left() { return set_text(&TextStyleRefinement::align, TextAlign::Left); }
  Self& text_center() { return set_text(&TextStyleRefinement::align, TextAlign::Center); }
  Self& text_right() { return set_text(&TextStyleRefinement::align, TextAlign::Right); }
  Self& whitespace_nowrap() { return set_text(&TextStyleRefinement::nowrap, true); }
  // Stores an explicit false instead of unsetting the field, which is what lets it override a
  // nowrap from an earlier refinement.
  Self& whitespace_normal() { return set_text(&TextStyleRefinement::nowrap, false); }
  Self& text_ellipsis() { return set_text(&TextStyleRefinement::overflow, TextOverflow::EllipsisEnd); }
  Self& text_ellipsis_middle() { return set_text(&TextStyleRefinement::overflow, TextOverflow::EllipsisMiddle); }
  // Passing 0 stores an explicit "no clamp", which overrides an earlier limit; it does not unset
  // the field.
  Self& line_clamp(int n) { return set_text(&TextStyleRefinement::line_clamp, n); }
  Self& underline() { return set_text(&TextStyleRefinement::underline, true); }
  Self& line_through() { return set_text(&TextStyleRefinement::strikethrough, true); }
  // nowrap + end ellipsis + overflow-x hidden.
  Self& truncate() { return whitespace_nowrap().text_ellipsis().overflow_x_hidden(); }

  // A template because StyleRefinement is still incomplete at this point. It accepts an argument
  // whose `values` member is a StyleOptions, and fields unset there leave this element's own
  // settings alone.
  template <class R>
  Self& refine_style(const R& other) {
    r().refine(other.values);
    return self();
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  // Called from the base class, so the derived refinement() must be accessible to it and must
  // return a reference to lasting storage; writes to a copy would be lost.
  StyleOptions& r() { return self().refinement(); }
  // T is deduced from the member pointer and the argument is converted to it explicitly, so a
  // pointer to a field of the wrong kind fails to compile. Assigning marks the field as set, even
  // when the value equals the default.
  template <class T, class V>
  Self& set(std::optional<T> StyleOptions::*field, V&& value) {
    r().*field = T(std::forward<V>(value));
    return self();
  }
  // The same as set(), but for the nested text refinement; the two are separate because the member
  // pointers belong to different structs.
  template <class T, class V>
  Self& set_text(std::optional<T> TextStyleRefinement::*field, V&& value) {
    r().text.*field = T(std::forward<V>(value));
    return self();
  }
};

// A refinement with the builder methods: `std::move(s).bg(colour)` in a hover callback.
struct StyleRefinement : Styled<StyleRefinement> {
  // The storage behind refinement(). Builders return a plain reference even when called on a
  // temporary, so the result of such a chain has to be copied before the full expression ends.
  StyleOptions values;
  StyleOptions& refinement() { return values; }
  // Merges in place: fields set in `other` win, the rest keep what this refinement already holds.
  void refine(const StyleRefinement& other) { values.refine(other.values); }
};

}  // namespace gui
