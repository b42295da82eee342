#pragma once

// svg(path): a monochrome asset drawn in the text colour. img(source): a full-colour PNG, JPEG or SVG
// from an asset path, a file path or a decoded RenderImage. canvas(prepaint, paint): custom painting.

#include "tovrin-gui/element.h"
#include "tovrin-gui/scene.h"
#include "tovrin-gui/style.h"
#include "tovrin-gui/window.h"

#include <filesystem>
#include <functional>
#include <variant>

namespace gui {

// Leaf elements styled like a div (sizes, margins, flex item properties) but without children.
template <class Self>
class StyledLeaf : public Element, public Styled<Self> {
 public:
  StyleOptions& refinement() { return options_; }
  LayoutId request_layout(Window& window, App&) override {
    // An element lives for one frame and is laid out once: style_ starts as the default.
    style_.refine(options_);
    inherited_color_ = window.text_style().color;
    return window.request_layout(style_, {});
  }
  AnyElement into_any() { return AnyElement(std::make_unique<Self>(std::move(static_cast<Self&>(*this)))); }

 protected:
  Rgba color() const { return style_.text.color.value_or(inherited_color_); }
  StyleOptions options_;
  Style style_;
  Rgba inherited_color_;
};

struct Transform {
  float rotation = 0;   // radians about the centre
};
inline Transform rotate(float radians) { return {radians}; }

class SvgElement : public StyledLeaf<SvgElement> {
 public:
  explicit SvgElement(SharedString path) : path_(std::move(path)) {}
  SvgElement& with_transform(Transform t) {
    transform_ = t;
    return *this;
  }
  void prepaint(Bounds, Window&, App&) override {}
  void paint(Bounds bounds, Window& window, App& app) override;

 private:
  SharedString path_;
  Transform transform_;
};

inline SvgElement svg(SharedString path) { return SvgElement(std::move(path)); }

using ImageSource = std::variant<SharedString, std::filesystem::path, RenderImage>;

class ImgElement : public StyledLeaf<ImgElement> {
 public:
  explicit ImgElement(ImageSource source) : source_(std::move(source)) {}
  ImgElement& object_fit(ObjectFit fit) {
    fit_ = fit;
    return *this;
  }
  void prepaint(Bounds, Window&, App&) override {}
  void paint(Bounds bounds, Window& window, App& app) override;

 private:
  ImageSource source_;
  ObjectFit fit_ = ObjectFit::Contain;
};

inline ImgElement img(ImageSource source) { return ImgElement(std::move(source)); }

// prepaint(Bounds, Window&, App&) -> S; paint(Bounds, S&, Window&, App&).
template <class S>
class CanvasElement : public StyledLeaf<CanvasElement<S>> {
 public:
  CanvasElement(std::move_only_function<S(Bounds, Window&, App&)> prepaint,
                std::move_only_function<void(Bounds, S&, Window&, App&)> paint)
      : prepaint_(std::move(prepaint)), paint_(std::move(paint)) {}
  void prepaint(Bounds bounds, Window& window, App& app) override { state_.emplace(prepaint_(bounds, window, app)); }
  void paint(Bounds bounds, Window& window, App& app) override {
    if (state_) paint_(bounds, *state_, window, app);
  }

 private:
  std::move_only_function<S(Bounds, Window&, App&)> prepaint_;
  std::move_only_function<void(Bounds, S&, Window&, App&)> paint_;
  std::optional<S> state_ = std::nullopt;
};

template <class P, class F>
auto canvas(P prepaint, F paint) {
  using S = std::invoke_result_t<P&, Bounds, Window&, App&>;
  return CanvasElement<S>(std::move(prepaint), std::move(paint));
}

// Decoding and loading, cached by source for the life of the app.
std::shared_ptr<const std::string> load_asset(App& app, std::string_view path);
RenderImage load_image(App& app, const ImageSource& source);

}  // namespace gui
