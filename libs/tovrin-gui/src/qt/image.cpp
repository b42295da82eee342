#include "tovrin-gui/image.h"

#include "app_state.h"
#include "qt/render_image_impl.h"
#include "tovrin-gui/assets.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace gui {

std::shared_ptr<const std::string> load_asset(App& app, std::string_view path) {
  auto& cache = app.state().asset_cache_;
  const std::string key(path);
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  std::shared_ptr<const std::string> bytes;
  if (AssetSource* source = app.assets()) {
    auto loaded = source->load(path);
    if (loaded) bytes = std::make_shared<const std::string>(std::move(*loaded));
  }
  cache.emplace(key, bytes);   // a missing asset is remembered too: it draws nothing
  return bytes;
}

namespace {

RenderImage decode(const std::string& bytes, bool is_svg) {
  QImage image;
  const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (is_svg) {
    QSvgRenderer renderer(data);
    if (!renderer.isValid()) return {};
    const QSize size = renderer.defaultSize().isEmpty() ? QSize(64, 64) : renderer.defaultSize();
    // Rendered at twice the document size so scaled-down drawing stays sharp.
    image = QImage(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
  } else {
    image.loadFromData(data);
  }
  if (image.isNull()) return {};
  auto impl = std::make_shared<RenderImage::Impl>();
  impl->image = std::move(image);
  return RenderImage(std::move(impl));
}

bool looks_like_svg(std::string_view name) { return name.ends_with(".svg") || name.ends_with(".SVG"); }

}  // namespace

RenderImage load_image(App& app, const ImageSource& source) {
  if (auto* image = std::get_if<RenderImage>(&source)) return *image;
  auto& cache = app.state().image_cache_;
  std::string key;
  if (auto* asset = std::get_if<SharedString>(&source)) key = "asset:" + asset->str();
  if (auto* file = std::get_if<std::filesystem::path>(&source)) key = "file:" + file->string();
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  RenderImage decoded;
  if (auto* asset = std::get_if<SharedString>(&source)) {
    if (auto bytes = load_asset(app, asset->view())) decoded = decode(*bytes, looks_like_svg(asset->view()));
  } else if (auto* file = std::get_if<std::filesystem::path>(&source)) {
    QFile f(QString::fromStdString(file->string()));
    if (f.open(QIODevice::ReadOnly)) {
      const QByteArray all = f.readAll();
      decoded = decode(std::string(all.constData(), static_cast<std::size_t>(all.size())), looks_like_svg(file->string()));
    }
  }
  cache.emplace(std::move(key), decoded);
  return decoded;
}

void SvgElement::paint(Bounds bounds, Window& window, App& app) {
  auto data = load_asset(app, path_.view());
  if (!data) return;
  window.paint_svg({bounds, std::move(data), path_, color(), transform_.rotation});
}

void ImgElement::paint(Bounds bounds, Window& window, App& app) {
  RenderImage image = load_image(app, source_);
  if (!image) return;
  window.paint_image({bounds, std::move(image), fit_, style_.corner_radii(window.rem_size())});
}

}  // namespace gui
