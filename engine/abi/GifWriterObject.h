// The GIF writer object of export r.
#pragma once

#include "zelvo.h"

namespace zelvo {

ZvGifWriter* makeGifWriter(const char16_t* path, ZvImage* options);

}  // namespace zelvo
