// A preset or settings document from anywhere: the document reader, the preset's checks, and
// the settings file's loader. A preset found usable must apply and then match.
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cstdlib>
#include <string>

#include "Presets.h"
#include "SetMgr.h"

namespace {

QString scratchFile() {
  const char* tmp = std::getenv("TMPDIR");
  return QString::fromStdString(std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-preset-" + std::to_string(getpid()) +
                                ".xml");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  CSetMgr& settings = CSetMgr::Instance();
  settings.ResetToDefaults();
  const Preset preset = presets::FromDocument(bytes);
  if (preset.Usable()) {
    QString why;
    if (!presets::Apply(settings, preset, &why) || !presets::Matches(settings, preset)) std::abort();
  }
  const QString path = scratchFile();
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(bytes);
    file.close();
    settings.ResetToDefaults();
    settings.LoadSettingsFile(path, false);
    QFile::remove(path);
  }
  return 0;
}
