/*
 * Builds a single shared list of frame entries from an XML catalogue. LoadCatalogueFrom checks and
 * parses the file and keeps one entry for each "item" element whose parent is a "frames" element.
 * It also loads each entry's preview picture from the frames folder. The folder given at load time
 * is kept in folder_, and FrameFilePath later joins it to an entry's frame path. Each load appends
 * to the list, so loading twice without Clear adds the entries again; ReleasePreviews drops only
 * the pictures.
 */
#include "FrameCatalogue.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "InterfaceLanguage.h"
#include "zlvplatform.h"

namespace {

// 16 << 20 is 16 MiB; a larger catalogue file is refused before any parsing.
constexpr qint64 kMaxCatalogueBytes = 16 << 20;
// Previews are small pictures; a larger one is not loaded (the item shows its name only).
constexpr int kMaxPreviewMegabytes = 64;

QImage loadPreview(const QString& path) {
  QImageReader reader(path);
  // The limit is in megabytes, so a picture that would decode to more than 64 MB makes read() fail
  // and return a null QImage.
  reader.setAllocationLimit(kMaxPreviewMegabytes);
  reader.setAutoTransform(false);
  QImage image = reader.read();
  return image;
}

}  // namespace

// Taken by value, so the caller's string is unchanged; "a\b.png" becomes "a/b.png" and nothing
// else is rewritten.
QString portablePath(QString path) {
  path.replace(u'\\', u'/');
  return path;
}

QString FrameEntry::ShownName() const {
  const bool english = CurrentInterfaceLanguage() == InterfaceLanguage::English;
  return english && !englishName.isEmpty() ? englishName : name;
}

FrameCatalogue& FrameCatalogue::Instance() {
  static FrameCatalogue catalogue;
  return catalogue;
}

QString FrameCatalogue::FramesFolder() {
  char16_t buf[4096];
  // zlvProgramDir fills buf with UTF-16 units and returns how many it wrote; no separator is added
  // before "data/frames/".
  uint32_t n = zlvProgramDir(buf, 4096);
  return QString::fromUtf16(buf, n) + QStringLiteral("data/frames/");
}

bool FrameCatalogue::LoadCatalogue() {
  QString folder = FramesFolder();
  return LoadCatalogueFrom(folder + QStringLiteral("frames_config.xml"), folder);
}

bool FrameCatalogue::LoadCatalogueFrom(const QString& catalogueFile, const QString& framesFolder) {
  QFile file(catalogueFile);
  // The isFile test rejects directories and devices before open; the size cap applies after a
  // successful open.
  if (!QFileInfo(catalogueFile).isFile() || !file.open(QIODevice::ReadOnly) ||
      file.size() > kMaxCatalogueBytes)
    return false;
  QDomDocument doc;
  // Read at its checked size: read(limit) would take the whole limit's memory first.
  if (!doc.setContent(file.read(file.size()))) return false;
  // folder_ is replaced on every load even though entries accumulate, so FrameFilePath for earlier
  // entries uses the newest folder.
  folder_ = framesFolder;
  if (!folder_.isEmpty() && !folder_.endsWith(u'/')) folder_ += u'/';
  // Every "item" whose parent is a "frames" element, in document order.
  QDomNodeList items = doc.elementsByTagName(QStringLiteral("item"));
  for (int i = 0; i < items.count(); ++i) {
    QDomElement item = items.at(i).toElement();
    // elementsByTagName searches the whole tree, so "item" elements nested anywhere else are
    // dropped here.
    if (item.parentNode().nodeName() != QStringLiteral("frames")) continue;
    FrameEntry entry;
    entry.name = item.firstChildElement(QStringLiteral("frame_name")).text();
    entry.englishName = item.firstChildElement(QStringLiteral("frame_name_en")).text().simplified();
    entry.framePath = item.firstChildElement(QStringLiteral("frame_path")).text();
    QString preview = item.firstChildElement(QStringLiteral("preview_path")).text();
    // With an empty preview_path, previewPath is just the folder; the next line then loads
    // nothing.
    entry.previewPath = folder_ + portablePath(preview);
    if (!preview.isEmpty() && QFileInfo(entry.previewPath).isFile()) entry.preview = loadPreview(entry.previewPath);
    entries_.push_back(std::move(entry));
  }
  return true;
}

void FrameCatalogue::ReleasePreviews() {
  for (FrameEntry& e : entries_) e.preview = QImage();
}

const FrameEntry* FrameCatalogue::Entry(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &entries_[size_t(index)];
}

QString FrameCatalogue::FrameFilePath(int index) const {
  const FrameEntry* e = Entry(index);
  // Example: with folder_ "/opt/g/frames/" and framePath "wood\a.png", the result is
  // "/opt/g/frames/wood/a.png"; an empty folder_ falls back to FramesFolder().
  return e ? (folder_.isEmpty() ? FramesFolder() : folder_) + portablePath(e->framePath) : QString();
}
