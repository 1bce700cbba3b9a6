// What the timing programs share: a list of one picture for the settings dialog, a median.
#pragma once

#include <QString>
#include <algorithm>
#include <utility>
#include <vector>

#include "PictureSupply.h"

class OnePicture final : public PictureSupply {
 public:
  explicit OnePicture(QString path) : path_(std::move(path)) {}
  int Count() const override { return 1; }
  bool ItemAt(int index, PictureItem& out) const override {
    if (index != 0) return false;
    out.filePath = path_;
    out.path = path_.toLower();
    out.index = 0;
    return true;
  }

 private:
  QString path_;
};

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
