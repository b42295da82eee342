#pragma once

// Small conversions between Qt's types and ours, shared by the Qt sources.

#include <QMimeData>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <string_view>
#include <vector>

namespace gui::qt {

inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The local files among a drag's or the clipboard's URLs.
inline std::vector<std::filesystem::path> local_paths(const QMimeData* data) {
  std::vector<std::filesystem::path> out;
  if (!data) return out;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) out.emplace_back(url.toLocalFile().toStdString());
  }
  return out;
}

}  // namespace gui::qt
