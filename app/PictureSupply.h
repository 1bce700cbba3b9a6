// The pictures of the list as the settings dialog's preview sees them (user interface thread).
#pragma once

#include <vector>

#include "PictureItem.h"

class PictureSupply {
 public:
  virtual ~PictureSupply() = default;
  virtual int Count() const = 0;
  // A copy of the item at index; false outside the list.
  virtual bool ItemAt(int index, PictureItem& out) const = 0;

  // Copies of every picture, in list order: what an export plan takes.
  std::vector<PictureItem> Pictures() const {
    std::vector<PictureItem> items;
    PictureItem item;
    for (int i = 0; i < Count() && ItemAt(i, item); ++i) items.push_back(item);
    return items;
  }
};
