#pragma once

// A row of mutually exclusive options drawn as joined segments. The caller owns the chosen index;
// only keyboard focus is kept between frames.

#include "ui/icons.h"
#include "ui/style.h"

#include "tovrin-gui/element.h"
#include "tovrin-gui/input.h"
#include "tovrin-gui/style.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tovrin_desktop::ui {

struct Segment {
  gui::ElementId id;
  gui::SharedString label;
  std::optional<Icon> icon = std::nullopt;
};

using SelectListener = std::function<void(std::size_t, gui::Window&, gui::App&)>;

// The index a key chooses among `count` options; none when the key is not the control's.
std::optional<std::size_t> segmented_key(const gui::Keystroke& key, std::optional<std::size_t> selected,
                                         std::size_t count);

class Segmented : public gui::Styled<Segmented> {
 public:
  Segmented(gui::ElementId id, gui::SharedString label) : id_(std::move(id)), label_(std::move(label)) {}
  Segmented& option(gui::ElementId id, gui::SharedString label) {
    segments_.push_back({std::move(id), std::move(label), std::nullopt});
    return *this;
  }
  Segmented& icon_option(gui::ElementId id, gui::SharedString label, Icon icon) {
    segments_.push_back({std::move(id), std::move(label), icon});
    return *this;
  }
  template <class F>
  Segmented& on_select(F&& listener) {
    listener_ = std::make_shared<SelectListener>(std::forward<F>(listener));
    return *this;
  }
  Segmented& equal_width(float pixels);
  Segmented& selected(std::optional<std::size_t> index) {
    selected_ = index;
    return *this;
  }
  Segmented& tall(bool on = true) {
    tall_ = on;
    return *this;
  }
  gui::StyleOptions& refinement() { return style_; }

  gui::AnyElement render(gui::Window& window, gui::App& app) &&;

 private:
  gui::ElementId id_;
  gui::SharedString label_;
  std::vector<Segment> segments_;
  std::optional<std::size_t> selected_ = std::nullopt;
  std::shared_ptr<SelectListener> listener_;
  bool tall_ = false;
  bool equal_width_ = false;
  gui::StyleOptions style_;
};

}  // namespace tovrin_desktop::ui
