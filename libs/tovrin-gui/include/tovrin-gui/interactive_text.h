#pragma once

// interactive_text(id, styled_text(...)): text with clickable byte ranges (a press and a release in the
// same range clicks it) and tooltips for them.

#include "tovrin-gui/text.h"
#include "tovrin-gui/window.h"

#include <functional>
#include <memory>
#include <vector>

namespace gui {

class InteractiveText : public Element {
 public:
  using ClickListener = std::move_only_function<void(std::size_t range_index, Window&, App&)>;
  using RangeTooltip = std::move_only_function<AnyView(std::size_t range_index, Window&, App&)>;
  InteractiveText(ElementId id, TextElement text);

  // f(index into `ranges`, Window&, App&).
  InteractiveText& on_click(std::vector<TextRange> ranges, ClickListener f);
  // f(index into the click ranges) -> the tooltip's view, shown after the pointer rested on the range.
  InteractiveText& tooltip_for_range(RangeTooltip f);
  AnyElement into_any() { return AnyElement(std::make_unique<InteractiveText>(std::move(*this))); }

  std::optional<ElementId> id() const override { return id_; }
  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;

 private:
  struct Shared;
  ElementId id_;
  TextElement text_;
  std::shared_ptr<Shared> shared_;
  HitboxId hitbox_ = 0;
};

inline InteractiveText interactive_text(ElementId id, TextElement text) {
  return InteractiveText(std::move(id), std::move(text));
}

}  // namespace gui
