// The settings file from anywhere: the document reader, the loader, and a save that must read
// back to the same settings (a hand-edited file is taken once and then stays as taken).
#include <stdlib.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cstdlib>
#include <string>

#include "SetMgr.h"
#include "SettingsDocument.h"

namespace {

// A private data folder, so that the save lands in it and not in the user's.
struct Scratch {
  std::string folder;
  QString input;
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-settings-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    input = QString::fromStdString(folder + "/input.xml");
  }
  ~Scratch() {
    QFile::remove(input);
    QFile::remove(CSetMgr::SettingsFilePath());
    rmdir((folder + "/Gallivo").c_str());
    rmdir(folder.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Scratch scratch;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  ParseSettingsDocument(bytes);

  QFile file(scratch.input);
  if (!file.open(QIODevice::WriteOnly)) return 0;
  file.write(bytes);
  file.close();
  CSetMgr& settings = CSetMgr::Instance();
  settings.ResetToDefaults();
  if (settings.LoadSettingsFile(scratch.input, true)) {
    const SettingsData taken = settings.Data();
    if (!settings.SaveSettings()) std::abort();
    settings.ResetToDefaults();
    if (!settings.LoadSettingsFile(CSetMgr::SettingsFilePath(), false) || !(settings.Data() == taken))
      std::abort();
  }
  QFile::remove(scratch.input);
  return 0;
}
