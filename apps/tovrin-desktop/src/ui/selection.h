#pragma once

// Static text that can be selected with the mouse and copied with Cmd-C. One selection in the
// whole application; texts of the `Body` group share it, so a drag may run over several paragraphs
// and a copy joins their selected parts in reading order.

#include "tovrin-gui/app.h"
#include "tovrin-gui/element.h"
#include "tovrin-gui/text_system.h"
#include "tovrin-gui/window.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovrin_desktop::ui {

enum class SelectionGroup : unsigned char { Own, Body };

struct Piece {
  std::string text;
  gui::Point origin;
};

struct Selection {
  std::vector<std::weak_ptr<Piece>> pieces;
  gui::WindowId window = 0;
  gui::Point origin;
  gui::Point start, end;
  SelectionGroup group = SelectionGroup::Own;
  bool dragging = false;
};

// The application's one selection, with the keystroke interceptor that copies it.
struct Active {
  std::optional<Selection> selection;
  std::shared_ptr<gui::Subscription> interceptor;
  static void install(gui::App& app);
};

// The text the live pieces make, top to bottom, then left to right, joined by line feeds.
std::optional<std::string> selected_text(const Selection& selection);

class Selectable : public gui::Element {
 public:
  Selectable(gui::SharedString text, SelectionGroup group) : text_(std::move(text)), group_(group) {}
  gui::AnyElement into_any() { return gui::AnyElement(std::make_unique<Selectable>(std::move(*this))); }

  gui::LayoutId request_layout(gui::Window& window, gui::App& app) override;
  void prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) override;
  void paint(gui::Bounds bounds, gui::Window& window, gui::App& app) override;

 private:
  struct Line {
    std::size_t start = 0;
    gui::ShapedLine shaped;
  };
  std::size_t index_at(gui::Point p, gui::Bounds bounds) const;
  gui::Point position_of(std::size_t index, gui::Bounds bounds) const;

  gui::SharedString text_;
  SelectionGroup group_;
  gui::TextStyle style_;
  float line_height_ = 0;
  std::vector<Line> lines_;
  gui::HitboxId hitbox_ = 0;
};

inline Selectable selectable_text(gui::SharedString text) { return Selectable(std::move(text), SelectionGroup::Own); }
inline Selectable body_text(gui::SharedString text) { return Selectable(std::move(text), SelectionGroup::Body); }

}  // namespace tovrin_desktop::ui
