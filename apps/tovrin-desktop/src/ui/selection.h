#pragma once

// Static text that can be selected with the mouse and copied with Cmd-C, without a text input.
// There is one selection in the whole application. A drag stays inside its own text unless the
// text belongs to a shared group: texts of one view in the `Body` group (paragraphs of one body),
// or in one `Tagged` group, share it, and a copy joins the selected parts of all of them in reading
// order. The text wraps to its width like any text element; a selection runs over wrapped rows.

#include "tovrin-gui/app.h"
#include "tovrin-gui/element.h"
#include "tovrin-gui/interactive_text.h"
#include "tovrin-gui/text.h"
#include "tovrin-gui/text_system.h"
#include "tovrin-gui/window.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovrin_desktop::ui {

// Which texts a selection may run over.
struct SelectionGroup {
  enum Kind : std::uint8_t {
    Own,         // this text alone
    OwnGlyphs,   // as Own, but only a press on a character starts a selection
    Body,        // every Body text of the same view
    Tagged,      // the texts whose tag and value are both equal
  };
  SelectionGroup(Kind k = Own) : kind(k) {}
  static SelectionGroup tagged(std::uint8_t tag, std::uint32_t value) {
    SelectionGroup group(Tagged);
    group.tag = tag;
    group.value = value;
    return group;
  }
  // A selection of an Own text never leaves the text it began in.
  bool stays_in_its_text() const { return kind == Own || kind == OwnGlyphs; }
  bool operator==(const SelectionGroup& other) const {
    return kind == other.kind && (kind != Tagged || (tag == other.tag && value == other.value));
  }

  Kind kind;
  std::uint8_t tag = 0;
  std::uint32_t value = 0;
};

// The selected part of one text drawn in the last frame.
struct Piece {
  std::string text;
  gui::Point origin;
};

// A text as it was wrapped to its width: the rows it is drawn in, in window coordinates. A row cut
// short with an ellipsis is hit-tested and highlighted as shown: the ellipsis stands for the hidden
// source bytes, so a selection reaching past its middle takes all of them, and the copy is always
// of the source text.
struct TextLayout {
  // The source bytes [from, to) that an ellipsis hides; the ellipsis begins at byte `shown` of the
  // row's shown text.
  struct Cut {
    std::size_t from = 0, to = 0;
    std::size_t shown = 0;
  };
  struct Row {
    std::size_t start = 0;   // source byte of the row's first character
    std::size_t end = 0;     // past its last character (a soft wrap's spaces and a line feed are not drawn)
    gui::ShapedLine line;    // of the text as shown, ellipsis included
    float x = 0;             // where the row starts (alignment included)
    std::optional<Cut> cut = std::nullopt;

    // The source byte of a boundary of the shown text; the end of the ellipsis is the end of what it hides.
    std::size_t source_of(std::size_t shown_index) const;
    // Where a source byte of the row is shown; a hidden byte is at the end of the ellipsis.
    std::size_t shown_of(std::size_t source_index) const;
  };
  std::vector<Row> rows;
  gui::Bounds bounds;
  float line_height = 0;
  std::size_t length = 0;   // of the source text

  // The index nearest to p, taken even outside the text: above it is the start, below it the end.
  std::size_t nearest_index(gui::Point p) const;
  // The index of the character under p; none off the characters.
  std::optional<std::size_t> index_under(gui::Point p) const;
  // The top-left of the caret before `index`, and the row it is on; none without rows.
  std::optional<std::pair<gui::Point, std::size_t>> position_of(std::size_t index) const;
};

struct Selection {
  std::vector<std::weak_ptr<Piece>> pieces;
  gui::WindowId window = 0;
  gui::EntityId view = 0;   // the view drawn when the selection began
  gui::Point origin;        // of the text the press was on
  gui::Point start, end;
  SelectionGroup group;
  bool dragging = false;

  // Whether the selection began in the text at `origin` (or, for a shared group, in its group)
  // of this window and view.
  bool belongs_to(gui::WindowId window_id, gui::EntityId view_id, gui::Point text_origin, SelectionGroup text_group,
                  bool shared) const;
  // The selected byte range [first, second) of a text laid out as `layout`; none when empty or
  // when the selection is not this text's.
  static std::optional<std::pair<std::size_t, std::size_t>> range(const Selection& selection, const TextLayout& layout,
                                                                 SelectionGroup group, const gui::Window& window);
};

// The application's one selection, with the keystroke interceptor that copies it.
struct Active {
  std::optional<Selection> selection;
  std::shared_ptr<gui::Subscription> interceptor;
  static void install(gui::App& app);
};

// The text the live pieces make, top to bottom, then left to right, joined by line feeds.
std::optional<std::string> selected_text(const Selection& selection);

// Paints the selection colour behind [start, end) of the layout: one rectangle per row, from the
// start position on the first row and the text's left edge on the others, to the end position on
// the last row and the text's right edge on the others.
void highlight(const TextLayout& layout, std::size_t start, std::size_t end, gui::Window& window, gui::App& app);

class Selectable : public gui::Element {
 public:
  // Over styled text (highlights kept) or interactive text (its clickable ranges kept); `text` is the
  // string that element shows.
  Selectable(gui::SharedString text, gui::TextElement element, SelectionGroup group);
  Selectable(gui::SharedString text, gui::InteractiveText element, SelectionGroup group);
  gui::AnyElement into_any() { return gui::AnyElement(std::make_unique<Selectable>(std::move(*this))); }

  gui::LayoutId request_layout(gui::Window& window, gui::App& app) override;
  void prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) override;
  void paint(gui::Bounds bounds, gui::Window& window, gui::App& app) override;

 private:
  gui::SharedString text_;
  gui::AnyElement child_;
  SelectionGroup group_;
  gui::TextStyle style_;
  float rem_size_ = 16;
  TextLayout layout_;
  gui::HitboxId hitbox_ = 0;
  std::vector<gui::HitboxId> glyph_hitboxes_;
};

// A selectable text of its own (the `Own` group).
inline Selectable selectable_text(gui::SharedString text) {
  return Selectable(text, gui::styled_text(text), SelectionGroup::Own);
}
// A paragraph of a body: the `Body` texts of a view share one selection.
inline Selectable body_text(gui::SharedString text) {
  return Selectable(text, gui::styled_text(text), SelectionGroup::Body);
}

}  // namespace tovrin_desktop::ui
