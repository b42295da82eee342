/*
 * Gives RenderImage its private state: one QImage for Qt code.
 */
#pragma once

#include "tovrin-gui/scene.h"

#include <QImage>

namespace gui {

struct RenderImage::Impl {
  QImage image;
};

}  // namespace gui
