#include "tovrin-gui/qt_interop.h"

#include "qt/shaped_line_impl.h"
#include "qt/render_image_impl.h"

#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>
#include <map>
#include <unordered_map>

namespace gui {

namespace {

QColor qc(Rgba c, float opacity = 1) {
  return QColor::fromRgbF(c.r, c.g, c.b, std::clamp(c.a * opacity, 0.0f, 1.0f));
}
QRectF qr(const Bounds& b) { return QRectF(b.left(), b.top(), b.size.width, b.size.height); }

bool has_radius(const Corners<float>& r) {
  return r.top_left > 0 || r.top_right > 0 || r.bottom_right > 0 || r.bottom_left > 0;
}

// A rectangle with one radius per corner, each limited to half the shorter side.
QPainterPath rounded_path(const Bounds& b, Corners<float> r) {
  QPainterPath path;
  const float limit = std::max(0.0f, std::min(b.size.width, b.size.height) / 2);
  auto clamp = [&](float v) { return std::clamp(v, 0.0f, limit); };
  const float tl = clamp(r.top_left), tr = clamp(r.top_right), br = clamp(r.bottom_right), bl = clamp(r.bottom_left);
  const float x = b.left(), y = b.top(), w = b.size.width, h = b.size.height;
  path.moveTo(x + tl, y);
  path.lineTo(x + w - tr, y);
  if (tr > 0) path.arcTo(x + w - 2 * tr, y, 2 * tr, 2 * tr, 90, -90);
  path.lineTo(x + w, y + h - br);
  if (br > 0) path.arcTo(x + w - 2 * br, y + h - 2 * br, 2 * br, 2 * br, 0, -90);
  path.lineTo(x + bl, y + h);
  if (bl > 0) path.arcTo(x, y + h - 2 * bl, 2 * bl, 2 * bl, 270, -90);
  path.lineTo(x, y + tl);
  if (tl > 0) path.arcTo(x, y, 2 * tl, 2 * tl, 180, -90);
  path.closeSubpath();
  return path;
}

// Edges on device pixels, so borders and fills stay crisp at fractional layout positions.
Bounds snap(const Bounds& b, float scale) {
  const float l = std::round(b.left() * scale) / scale, t = std::round(b.top() * scale) / scale;
  const float r = std::round(b.right() * scale) / scale, bt = std::round(b.bottom() * scale) / scale;
  return {{l, t}, {r - l, bt - t}};
}

void paint_quad(QPainter& p, const Quad& unsnapped, float opacity, float scale) {
  Quad q = unsnapped;
  q.bounds = snap(q.bounds, scale);
  const Edges<float>& bw = q.border_widths;
  const bool border = !q.border_color.is_transparent() && (bw.top > 0 || bw.right > 0 || bw.bottom > 0 || bw.left > 0);
  if (!has_radius(q.corner_radii) && !border) {
    p.fillRect(qr(q.bounds), qc(q.background, opacity));
    return;
  }
  const Corners<float>& r = q.corner_radii;
  const bool uniform_radius = r.top_left == r.top_right && r.top_left == r.bottom_right && r.top_left == r.bottom_left;
  const bool uniform_border = bw.top == bw.right && bw.top == bw.bottom && bw.top == bw.left;
  const float limit = std::min(q.bounds.size.width, q.bounds.size.height) / 2;
  if (uniform_radius && (!border || uniform_border) && r.top_left <= limit) {
    // The common box: one rounded rectangle, the border as a pen centred on its inner half.
    const float w = border ? bw.top : 0;
    p.setPen(border ? QPen(qc(q.border_color, opacity), w) : QPen(Qt::NoPen));
    p.setBrush(q.background.is_transparent() ? QBrush(Qt::NoBrush) : QBrush(qc(q.background, opacity)));
    const float radius = std::max(0.0f, r.top_left - w / 2);
    p.drawRoundedRect(qr(q.bounds).adjusted(w / 2, w / 2, -w / 2, -w / 2), radius, radius);
    return;
  }
  const Bounds inner{{q.bounds.left() + bw.left, q.bounds.top() + bw.top},
                     {std::max(0.0f, q.bounds.size.width - bw.left - bw.right),
                      std::max(0.0f, q.bounds.size.height - bw.top - bw.bottom)}};
  const Corners<float> inner_radii{std::max(0.0f, q.corner_radii.top_left - std::max(bw.left, bw.top)),
                                   std::max(0.0f, q.corner_radii.top_right - std::max(bw.right, bw.top)),
                                   std::max(0.0f, q.corner_radii.bottom_right - std::max(bw.right, bw.bottom)),
                                   std::max(0.0f, q.corner_radii.bottom_left - std::max(bw.left, bw.bottom))};
  const QPainterPath outer_path = rounded_path(q.bounds, q.corner_radii);
  if (!q.background.is_transparent()) {
    p.fillPath(border ? rounded_path(inner, inner_radii) : outer_path, qc(q.background, opacity));
  }
  if (border) {
    // The ring between the two rounded paths, so unequal widths work too.
    QPainterPath ring = outer_path;
    ring.addPath(rounded_path(inner, inner_radii));
    ring.setFillRule(Qt::OddEvenFill);
    p.fillPath(ring, qc(q.border_color, opacity));
  }
}

// Three box blurs in each direction approximate a Gaussian of sigma about radius × 1.15.
void box_blur(QImage& image, int radius) {
  if (radius < 1) return;
  const int w = image.width(), h = image.height();
  std::vector<std::uint32_t> line(static_cast<std::size_t>(std::max(w, h)));
  auto pass = [&](bool horizontal) {
    const int count = horizontal ? h : w, length = horizontal ? w : h;
    for (int i = 0; i < count; ++i) {
      auto at = [&](int j) -> QRgb& {
        return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(i))[j] : reinterpret_cast<QRgb*>(image.scanLine(j))[i];
      };
      for (int j = 0; j < length; ++j) line[static_cast<std::size_t>(j)] = at(j);
      int sum[4] = {0, 0, 0, 0};
      auto add = [&](int j, int sign) {
        if (j < 0 || j >= length) return;
        const std::uint32_t c = line[static_cast<std::size_t>(j)];
        for (int k = 0; k < 4; ++k) sum[k] += sign * static_cast<int>((c >> (8 * k)) & 0xFF);
      };
      for (int j = -radius; j < radius; ++j) add(j, 1);
      const int window = 2 * radius + 1;
      for (int j = 0; j < length; ++j) {
        add(j + radius, 1);
        std::uint32_t out = 0;
        for (int k = 0; k < 4; ++k) out |= static_cast<std::uint32_t>(std::clamp(sum[k] / window, 0, 255)) << (8 * k);
        at(j) = out;
        add(j - radius, -1);
      }
    }
  };
  for (int n = 0; n < 3; ++n) {
    pass(true);
    pass(false);
  }
}

using ShadowCache = std::map<std::tuple<int, int, int, int, int, int, int, std::uint32_t>, QImage>;

QImage blurred_shadow(ShadowCache& cache, const Bounds& base, const Corners<float>& radii, const BoxShadow& shadow,
                      float scale) {
  const float margin = shadow.blur * 1.5f;
  const int w = std::max(1, static_cast<int>(std::lround((base.size.width + 2 * margin) * scale)));
  const int h = std::max(1, static_cast<int>(std::lround((base.size.height + 2 * margin) * scale)));
  auto key = std::make_tuple(w, h, static_cast<int>(radii.top_left * 4), static_cast<int>(radii.top_right * 4),
                             static_cast<int>(radii.bottom_right * 4), static_cast<int>(radii.bottom_left * 4),
                             static_cast<int>(shadow.blur * 4), qc(shadow.color).rgba());
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.fillPath(rounded_path(Bounds{{margin, margin}, base.size}, radii), qc(shadow.color));
  }
  box_blur(image, std::max(1, static_cast<int>(std::lround(shadow.blur * scale * 0.45f))));
  if (cache.size() > 128) cache.clear();
  cache.emplace(key, image);
  return image;
}

void paint_shadows(QPainter& p, const Shadows& s, float opacity, ShadowCache& cache, float scale) {
  for (const BoxShadow& shadow : s.shadows) {
    if (shadow.inset) {
      // An inset ring (focus rings): the box minus the box shrunk by the spread.
      const float w = std::max(shadow.spread, 0.0f);
      const Bounds inner{{s.bounds.left() + w + shadow.offset.x, s.bounds.top() + w + shadow.offset.y},
                         {std::max(0.0f, s.bounds.size.width - 2 * w), std::max(0.0f, s.bounds.size.height - 2 * w)}};
      QPainterPath ring = rounded_path(s.bounds, s.corner_radii);
      ring.addPath(rounded_path(inner, {std::max(0.0f, s.corner_radii.top_left - w), std::max(0.0f, s.corner_radii.top_right - w),
                                        std::max(0.0f, s.corner_radii.bottom_right - w), std::max(0.0f, s.corner_radii.bottom_left - w)}));
      ring.setFillRule(Qt::OddEvenFill);
      p.fillPath(ring, qc(shadow.color, opacity));
      continue;
    }
    const Bounds base{{s.bounds.left() + shadow.offset.x - shadow.spread, s.bounds.top() + shadow.offset.y - shadow.spread},
                      {s.bounds.size.width + 2 * shadow.spread, s.bounds.size.height + 2 * shadow.spread}};
    if (shadow.blur <= 0) {
      p.fillPath(rounded_path(base, s.corner_radii), qc(shadow.color, opacity));
      continue;
    }
    p.save();
    p.setOpacity(opacity);
    const QImage image = blurred_shadow(cache, base, s.corner_radii, shadow, scale);
    const float margin = shadow.blur * 1.5f;
    p.drawImage(QRectF(base.left() - margin, base.top() - margin, base.size.width + 2 * margin,
                       base.size.height + 2 * margin),
                image);
    p.restore();
  }
}

void paint_text(QPainter& p, const TextLine& t, float opacity) {
  const auto* impl = t.line.impl();
  if (!impl) return;
  const float top = t.origin.y + (t.line_height - (impl->ascent + impl->descent)) / 2;
  const QPointF origin(t.origin.x, top);
  for (const auto& run : impl->runs) {
    if (run.background) p.fillRect(QRectF(t.origin.x + run.x, t.origin.y, run.width, t.line_height), qc(*run.background, opacity));
  }
  for (const auto& run : impl->runs) {
    p.setPen(qc(run.color.value_or(t.color), opacity));
    p.drawGlyphRun(origin, run.glyphs);
  }
  auto line_at = [&](float y, float x0, float w, Rgba color) {
    p.fillRect(QRectF(t.origin.x + x0, top + y, w, std::max(1.0f, impl->ascent / 14)), qc(color, opacity));
  };
  if (t.underline) line_at(impl->ascent + 1, 0, impl->width, t.color);
  if (t.strikethrough) line_at(impl->ascent * 0.65f, 0, impl->width, t.color);
  for (const auto& run : impl->runs) {
    if (run.underline && !t.underline) line_at(impl->ascent + 1, run.x, run.width, run.color.value_or(t.color));
    if (run.strikethrough && !t.strikethrough) line_at(impl->ascent * 0.65f, run.x, run.width, run.color.value_or(t.color));
  }
}

QPainterPath to_qpath(const Path& path) {
  QPainterPath q;
  for (const auto& v : path.verbs()) {
    switch (v.kind) {
      case Path::Verb::Kind::Move: q.moveTo(v.a.x, v.a.y); break;
      case Path::Verb::Kind::Line: q.lineTo(v.a.x, v.a.y); break;
      case Path::Verb::Kind::Quad: q.quadTo(v.a.x, v.a.y, v.b.x, v.b.y); break;
      case Path::Verb::Kind::Cubic: q.cubicTo(v.a.x, v.a.y, v.b.x, v.b.y, v.c.x, v.c.y); break;
      case Path::Verb::Kind::Arc: {
        const double deg = 180.0 / M_PI;
        q.arcTo(v.a.x - v.radius, v.a.y - v.radius, 2 * v.radius, 2 * v.radius, -v.start_angle * deg, -v.sweep_angle * deg);
        break;
      }
      case Path::Verb::Kind::Close: q.closeSubpath(); break;
    }
  }
  return q;
}

}  // namespace

struct QPainterRasterizer::Cache {
  std::map<std::tuple<std::string, int, int, std::uint32_t>, QImage> svgs;   // by asset, pixel size and tint
  // Blurred outer shadows by pixel size, radii, blur and colour: blurred once, drawn every frame.
  std::map<std::tuple<int, int, int, int, int, int, int, std::uint32_t>, QImage> shadows;
};

QPainterRasterizer::QPainterRasterizer() : cache_(std::make_shared<Cache>()) {}
QPainterRasterizer::~QPainterRasterizer() = default;

namespace {

QImage svg_image(std::map<std::tuple<std::string, int, int, std::uint32_t>, QImage>& cache, const SvgPaint& s,
                 float scale) {
  const int w = std::max(1, static_cast<int>(std::lround(s.bounds.size.width * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(s.bounds.size.height * scale)));
  const std::uint32_t tint = s.color ? qc(*s.color).rgba() : 0;
  auto key = std::make_tuple(s.key.str(), w, h, tint);
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QSvgRenderer renderer(QByteArray(s.data->data(), static_cast<qsizetype>(s.data->size())));
  {
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, w, h));
    if (s.color) {
      painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
      painter.fillRect(QRectF(0, 0, w, h), qc(*s.color));
    }
  }
  if (cache.size() > 512) cache.clear();
  cache.emplace(key, image);
  return image;
}

}  // namespace

void QPainterRasterizer::paint(const Scene& scene, QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  std::optional<Bounds> clip;
  const float scale = static_cast<float>(p.device() ? p.device()->devicePixelRatioF() : 1.0);
  for (const Primitive& prim : scene.primitives()) {
    if (!clip || !(*clip == prim.clip)) {
      clip = prim.clip;
      p.setClipRect(qr(prim.clip));
    }
    const float opacity = prim.opacity;
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, Quad>) {
            paint_quad(p, v, opacity, scale);
          } else if constexpr (std::is_same_v<V, Shadows>) {
            paint_shadows(p, v, opacity, cache_->shadows, scale);
          } else if constexpr (std::is_same_v<V, TextLine>) {
            paint_text(p, v, opacity);
          } else if constexpr (std::is_same_v<V, PathPaint>) {
            const QPainterPath path = to_qpath(v.path);
            if (v.fill) p.fillPath(path, qc(*v.fill, opacity));
            if (v.stroke) {
              QPen pen(qc(*v.stroke, opacity), v.stroke_width);
              if (!v.dash.empty()) pen.setDashPattern(QList<qreal>(v.dash.begin(), v.dash.end()));
              p.strokePath(path, pen);
            }
          } else if constexpr (std::is_same_v<V, ImagePaint>) {
            if (!v.image) return;
            const QImage& image = v.image.impl()->image;
            QRectF target = qr(v.bounds);
            const double iw = image.width(), ih = image.height();
            if (v.fit != ObjectFit::Fill && iw > 0 && ih > 0) {
              const double sx = target.width() / iw, sy = target.height() / ih;
              const double s = v.fit == ObjectFit::Contain ? std::min(sx, sy) : std::max(sx, sy);
              const QSizeF size(iw * s, ih * s);
              target = QRectF(target.center() - QPointF(size.width() / 2, size.height() / 2), size);
            }
            p.save();
            p.setOpacity(opacity);
            if (has_radius(v.corner_radii)) p.setClipPath(rounded_path(v.bounds, v.corner_radii), Qt::IntersectClip);
            p.drawImage(target, image);
            p.restore();
          } else if constexpr (std::is_same_v<V, SvgPaint>) {
            if (!v.data) return;
            const QImage image = svg_image(cache_->svgs, v, scale);
            p.save();
            p.setOpacity(opacity);
            if (v.rotation != 0) {
              const QPointF c = qr(v.bounds).center();
              p.translate(c);
              p.rotate(v.rotation * 180.0 / M_PI);
              p.translate(-c);
            }
            p.drawImage(qr(v.bounds), image);
            p.restore();
          }
        },
        prim.kind);
  }
  p.setClipping(false);
}

QImage QPainterRasterizer::render(const Scene& scene, Size size, float scale, Rgba background) {
  QImage image(static_cast<int>(std::ceil(size.width * scale)), static_cast<int>(std::ceil(size.height * scale)),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(qc(background));
  QPainter painter(&image);
  paint(scene, painter);
  return image;
}

// ---- render images ------------------------------------------------------------------------------------

RenderImage RenderImage::from_bgra(int width, int height, std::vector<unsigned char> pixels) {
  auto impl = std::make_shared<Impl>();
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    std::memcpy(image.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4,
                static_cast<std::size_t>(width) * 4);
  }
  impl->image = std::move(image);
  return RenderImage(std::move(impl));
}

Size RenderImage::size() const {
  return impl_ ? Size{static_cast<float>(impl_->image.width()), static_cast<float>(impl_->image.height())} : Size{};
}

}  // namespace gui
