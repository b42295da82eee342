#pragma once

// A flat list of primitives in paint order, each with its clip rectangle and opacity. The rasterizer
// replays it onto a widget or an image.

#include "tovrin-gui/geometry.h"
#include "tovrin-gui/shared_string.h"
#include "tovrin-gui/style.h"
#include "tovrin-gui/text_system.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace gui {

struct Quad {
  Bounds bounds;
  Corners<float> corner_radii;
  Rgba background;
  Edges<float> border_widths;
  Rgba border_color;
};

struct Shadows {
  Bounds bounds;
  Corners<float> corner_radii;
  std::vector<BoxShadow> shadows;
};

struct TextLine {
  ShapedLine line;
  Point origin;          // top-left of the line box
  float line_height = 0;
  Rgba color;            // used for runs without their own colour
  bool underline = false;
  bool strikethrough = false;
};

class Path {
 public:
  struct Verb {
    enum class Kind : unsigned char { Move, Line, Quad, Cubic, Arc, Close } kind = Kind::Move;
    Point a{}, b{}, c{};
    float radius = 0, start_angle = 0, sweep_angle = 0;   // Arc: centre a, angles in radians
  };
  Path& move_to(Point p) { return push(verb(Verb::Kind::Move, p)); }
  Path& line_to(Point p) { return push(verb(Verb::Kind::Line, p)); }
  Path& quad_to(Point control, Point to) { return push(verb(Verb::Kind::Quad, control, to)); }
  Path& cubic_to(Point c1, Point c2, Point to) { return push(verb(Verb::Kind::Cubic, c1, c2, to)); }
  Path& arc(Point centre, float radius, float start, float sweep) {
    Verb v = verb(Verb::Kind::Arc, centre);
    v.radius = radius;
    v.start_angle = start;
    v.sweep_angle = sweep;
    return push(v);
  }
  Path& close() { return push(verb(Verb::Kind::Close)); }
  const std::vector<Verb>& verbs() const { return verbs_; }

 private:
  static Verb verb(Verb::Kind kind, Point a = {}, Point b = {}, Point c = {}) {
    Verb v{kind};
    v.a = a;
    v.b = b;
    v.c = c;
    return v;
  }
  Path& push(Verb v) {
    verbs_.push_back(v);
    return *this;
  }
  std::vector<Verb> verbs_;
};

struct PathPaint {
  Path path;
  std::optional<Rgba> fill = std::nullopt;
  std::optional<Rgba> stroke = std::nullopt;
  float stroke_width = 1;
  std::vector<float> dash;
};

// An image decoded by the platform, shared (thumbnails, decoded assets).
class RenderImage {
 public:
  struct Impl;
  RenderImage() = default;
  explicit RenderImage(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  // BGRA8 pixels, row by row.
  static RenderImage from_bgra(int width, int height, std::vector<unsigned char> pixels);
  Size size() const;
  const Impl* impl() const { return impl_.get(); }
  explicit operator bool() const { return static_cast<bool>(impl_); }

 private:
  std::shared_ptr<const Impl> impl_;
};

enum class ObjectFit : unsigned char { Contain, Cover, Fill };

struct ImagePaint {
  Bounds bounds;
  RenderImage image;
  ObjectFit fit = ObjectFit::Contain;
  Corners<float> corner_radii;
};

struct SvgPaint {
  Bounds bounds;
  std::shared_ptr<const std::string> data;   // the document's bytes
  SharedString key;                          // cache key (the asset path)
  std::optional<Rgba> color = std::nullopt;                 // monochrome: tinted; none: full colour
  float rotation = 0;                        // radians about the centre
};

struct Primitive {
  std::variant<Quad, Shadows, TextLine, PathPaint, ImagePaint, SvgPaint> kind;
  Bounds clip;
  float opacity = 1;
};

class Scene {
 public:
  void clear() { primitives_.clear(); }
  void push(Primitive p) { primitives_.push_back(std::move(p)); }
  const std::vector<Primitive>& primitives() const { return primitives_; }
  std::size_t size() const { return primitives_.size(); }

 private:
  std::vector<Primitive> primitives_;
};

}  // namespace gui
