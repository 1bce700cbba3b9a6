// The colour buttons of the settings pages show their colour as a framed swatch.
#pragma once

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <cstdint>

#include "BgrColour.h"

inline void ShowColourSwatch(QPushButton* button, int32_t bgr) {
  QPixmap swatch(32, 12);
  swatch.fill(ColourOfBgr(bgr));
  QPainter(&swatch).drawRect(swatch.rect().adjusted(0, 0, -1, -1));
  button->setIcon(QIcon(swatch));
  button->setIconSize(swatch.size());
}
