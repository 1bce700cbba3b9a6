// The frames catalogue from anywhere: read, every entry's frame path worked out, and a
// second read appending to the first.
#include <stdlib.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cstdlib>
#include <string>

#include "FrameCatalogue.h"

namespace {

// Owns a fresh folder under TMPDIR, or /tmp when that is unset or empty, holding the catalogue
// file each input is written to. The fuzz entry keeps one static instance, so the folder is made
// once per process.
struct Scratch {
  std::string folder;
  QString catalogue;
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-catalogue-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so pattern names the real folder afterwards. Without a
    // folder no input could be tried, so the run stops.
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    catalogue = QString::fromStdString(folder + "/frames_config.xml");
  }
  ~Scratch() {
    QFile::remove(catalogue);
    rmdir(folder.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Scratch scratch;
  QFile file(scratch.catalogue);
  if (!file.open(QIODevice::WriteOnly)) return 0;
  file.write(reinterpret_cast<const char*>(data), qsizetype(size));
  file.close();

  FrameCatalogue& catalogue = FrameCatalogue::Instance();
  catalogue.Clear();
  const QString folder = QString::fromStdString(scratch.folder);
  if (catalogue.LoadCatalogueFrom(scratch.catalogue, folder)) {
    const int first = catalogue.Count();
    // Reading the same file again must append: 3 entries after the first read must become 6.
    if (!catalogue.LoadCatalogueFrom(scratch.catalogue, folder) || catalogue.Count() != 2 * first)
      std::abort();
    // Indices run from -1 to Count() inclusive, so both out-of-range ends are probed. There Entry
    // must be null and the path empty. Each real entry needs a non-empty path free of backslashes.
    for (int i = -1; i <= catalogue.Count(); ++i) {
      const FrameEntry* entry = catalogue.Entry(i);
      const QString path = catalogue.FrameFilePath(i);
      if ((entry == nullptr) != path.isEmpty() || (entry && path.contains(u'\\'))) std::abort();
    }
    catalogue.ReleasePreviews();
  }
  catalogue.Clear();
  QFile::remove(scratch.catalogue);
  return 0;
}
