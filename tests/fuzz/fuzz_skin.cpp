// Skin frames: the ini description from anywhere, read and rendered around two photos.
// The skin picture beside it is a fixed 96 x 96 PNG, so the piece sizes and the offsets are
// what varies.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Image.h"
#include "formats/Dispatch.h"
#include "frames/FrameManager.h"
#include "zelvo.h"

namespace {

// Made once per process: a private folder holding the ini path each input is written to, and
// beside it a 96 x 96 24-bit PNG skin. The ini path is also kept in UTF-16 for the template's
// Load.
struct Scratch {
  std::string folder;
  std::string ini;
  std::u16string ini16;
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-skin-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    ini = folder + "/frame.ini";
    // Each byte of the path becomes one UTF-16 unit.
    ini16 = std::u16string(ini.begin(), ini.end());
    zelvo::ImagePtr skin = zelvo::Image::make();
    skin->create(96, 96, 24, 0);
    for (int32_t y = 0; y < 96; ++y)
      for (int32_t x = 0; x < 96 * 3; ++x) skin->row(y)[x] = uint8_t(x * 7 + y * 3);
    FILE* f = std::fopen((folder + "/skin.png").c_str(), "wb");
    if (!f || !zelvo::encodeFile(*skin, f, ZV_TYPE_PNG)) std::abort();
    std::fclose(f);
  }
  ~Scratch() {
    std::remove((folder + "/skin.png").c_str());
    std::remove(ini.c_str());
    rmdir(folder.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Scratch scratch;
  FILE* f = std::fopen(scratch.ini.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  ZvFrameTemplate* m = zelvo::frameManager();
  ZvFrameTemplate* t = m->ops->CreateTemplate(m, ZV_TEMPLATE_SKIN);
  // Photos are added and rendered only for an ini the skin template accepted; the template is
  // destroyed either way.
  if (t->ops->Load(t, scratch.ini16.c_str())) {
    zelvo::ImagePtr photo = zelvo::Image::make(), grey = zelvo::Image::make();
    photo->create(40, 30, 24, 0);
    photo->fillColor({10, 200, 30, 0}, nullptr, false);
    grey->create(17, 23, 8, 0);
    grey->setGrayPalette();
    grey->fillColor({90, 90, 90, 0}, nullptr, false);
    zelvo::ImagePtr out = zelvo::Image::make();
    // The first render carries a 24-bit photo with an all-zero rectangle.
    const ZvPhotoEntry a{photo.get(), {0, 0, 0, 0}};
    t->ops->AddPhoto(t, &a);
    t->ops->Render(t, out.get());
    t->ops->ClearAllPhotos(t);
    // After ClearAllPhotos, the second render carries an 8-bit grey-palette photo with a non-zero
    // rectangle, so the renderer meets both depths.
    const ZvPhotoEntry b{grey.get(), {2, 3, 15, 20}};
    t->ops->AddPhoto(t, &b);
    t->ops->Render(t, out.get());
  }
  m->ops->DestroyTemplate(m, t);
  return 0;
}
