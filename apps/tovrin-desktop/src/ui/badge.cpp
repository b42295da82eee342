/*
 * Draws two small marks, a labelled pill and a round status dot. Each takes its colours from a
 * fixed table, chosen by tone or status and by a dark flag that is_dark() can work out from the
 * palette. The tables hold their own values, so an edit to the palette's entries does not reach
 * them. Badge::render() builds its pill directly, while status_dot() wraps its arguments in a
 * component whose render() has the App needed for translation.
 */
#include "ui/badge.h"

#include "tovrin-gui/div.h"

namespace tovrin_desktop::ui {

ToneColors badge_colors(BadgeTone tone, bool dark) {
  using gui::rgb;
  switch (tone) {
    case BadgeTone::Solid: return {rgb(0xfbbf24), rgb(0x1a1c20)};
    case BadgeTone::Amber: return dark ? ToneColors{rgb(0x302819), rgb(0xfbbf24)} : ToneColors{rgb(0xfff7de), rgb(0x8f5b00)};
    case BadgeTone::Blue: return dark ? ToneColors{rgb(0x202742), rgb(0xb9d7fb)} : ToneColors{rgb(0xeff6ff), rgb(0x0b4596)};
    case BadgeTone::Green: return dark ? ToneColors{rgb(0x202926), rgb(0x93e5c0)} : ToneColors{rgb(0xedfaf6), rgb(0x075445)};
    case BadgeTone::Red: return dark ? ToneColors{rgb(0x322323), rgb(0xf8c5c3)} : ToneColors{rgb(0xfdf0f0), rgb(0x921708)};
    case BadgeTone::Orange: return dark ? ToneColors{rgb(0x31241f), rgb(0xeecebc)} : ToneColors{rgb(0xfff2ec), rgb(0x862b00)};
    case BadgeTone::Neutral: return dark ? ToneColors{rgb(0x2b2e35), rgb(0xdcdee3)} : ToneColors{rgb(0xeeeff1), rgb(0x555d6d)};
  }
  // Only a value outside the enumerators gets here. The switch has no default, so a compiler can
  // warn when a new tone lacks its case.
  return {};
}

gui::Rgba status_color(Status status, bool dark) {
  switch (status) {
    case Status::AmberDot:
    case Status::AmberRing: return gui::rgb(0xfbbf24);
    case Status::RedDot: return dark ? gui::rgb(0xf5544a) : gui::rgb(0xca1d13);
    case Status::GreenDot: return dark ? gui::rgb(0x22b27f) : gui::rgb(0x10ab7d);
    case Status::GrayRing: return dark ? gui::rgb(0x5b606a) : gui::rgb(0xdcdee3);
  }
  return {};
}

// One colour stands for the whole set, which works only while the dark and light tables have
// different surfaces.
bool is_dark(const theme::Palette& palette) { return palette.surface == theme::Palette::dark().surface; }

gui::AnyElement Badge::render(gui::Window&, gui::App& app) && {
  const theme::Palette palette = theme::Palette::current(app);
  const ToneColors colors = badge_colors(tone_, is_dark(palette));
  // Sizes 0, 1 and 2 give text of 11, 10 and 10 and icons of 12, 11 and 10, in pixels at 16 to the
  // rem.
  const float text = size_ == 0 ? 11 : 10;
  const float icon = size_ == 0 ? 12 : size_ == 1 ? 11 : 10;
  gui::Div pill = gui::div();
  pill.flex_row()
      .flex_none()
      .items_center()
      .gap(gui::rem(0.1875f))
      .h(gui::rem(1.25f))
      .max_w(gui::rem(13.75f))
      .px(gui::rem(0.375f))
      .rounded(gui::rem(0.25f))
      .bg(colors.background)
      .text_color(colors.text)
      .text_size(gui::rem(text / 16))
      .line_height(gui::rem((text + 4) / 16))
      .font_weight(500);
  if (icon_) pill.child(IconView(*icon_, icon, colors.text));
  // Without the zero minimum width a flex child would not shrink below its text, and a long label
  // would overflow the pill instead of being cut off.
  pill.child(gui::div().min_w(gui::px(0)).truncate().child(translated(app, text_)));
  // Merged last, so what the caller styled goes over the defaults above.
  pill.refinement().refine(style_);
  return pill.into_any();
}

namespace {

// Drawn as a component so that its label reaches assistive software in the language of the frame.
struct StatusDot {
  gui::ElementId id;
  Status status;
  gui::SharedString label;
  bool dark;
  float size;

  gui::AnyElement render(gui::Window&, gui::App& app) && {
    const gui::Rgba color = status_color(status, dark);
    gui::Div dot = gui::div();
    dot.id(std::move(id)).size(gui::rem(size / 16)).flex_none().rounded(gui::px(9999));
    // A ring is a border with no fill; the other statuses are filled and have no border.
    if (status == Status::AmberRing || status == Status::GrayRing) {
      dot.border(gui::px(1.5f)).border_color(color);
    } else {
      dot.bg(color);
    }
    // The label is moved into the tooltip at the end of the chain, after aria_label() has already
    // read it; swapping the two calls would announce a moved-from label.
    dot.role(gui::Role::Image).aria_label(translated(app, label).str()).tooltip(tip(std::move(label)));
    return dot.into_any();
  }
};

}  // namespace

gui::AnyElement status_dot(gui::ElementId id, Status status, gui::SharedString label, const theme::Palette& palette,
                           float size) {
  return status_dot(std::move(id), status, std::move(label), palette, is_dark(palette), size);
}

// The palette is not consulted here: dark alone picks the colour, so a caller can ask for either
// theme's dot.
gui::AnyElement status_dot(gui::ElementId id, Status status, gui::SharedString label, const theme::Palette&, bool dark,
                           float size) {
  return gui::into_any_element(StatusDot{std::move(id), status, std::move(label), dark, size});
}

}  // namespace tovrin_desktop::ui
