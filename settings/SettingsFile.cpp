// The settings file: root "settings", one child per persistent key, no declaration, UTF-8.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <algorithm>
#include <map>

#include "SetMgr.h"
#include "SettingsDocument.h"
#include "SettingsKeyRows.h"
#include "SettingsText.h"
#include "zlvplatform.h"

namespace {

using settingsKeys::Access;
using settingsKeys::kRows;
using settingsKeys::File;
using settingsKeys::Row;

// The file holds the stored rows of the table, written in table order, then the added rows that
// differ from their defaults.
static_assert(std::ranges::count_if(kRows, [](const Row& row) { return row.file == File::Stored; }) == 34);
static_assert(std::ranges::is_partitioned(kRows, [](const Row& row) { return row.file != File::Added; }));


}  // namespace

QString CSetMgr::SettingsFilePath() {
  char16_t buf[4096];
  uint32_t n = zlvUserDataDir(buf, 4096);
  QString folder = QString::fromUtf16(buf, n) + QStringLiteral("Gallivo/");
  if (n == 0 || !QDir().mkpath(folder) || !QFileInfo(folder).isDir()) folder.clear();
  return folder + QStringLiteral("settings.xml");
}

bool CSetMgr::LoadSettings() { return LoadSettingsFile(SettingsFilePath(), true); }

bool CSetMgr::LoadSettingsFile(const QString& path, bool removeUnreadable) {
  QFileInfo info(path);
  if (!info.exists() || info.isDir()) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;  // not ours to delete
  std::optional<std::map<QString, QString>> values;
  // Read at its checked size: read(limit) would take the whole limit's memory first.
  if (file.size() <= kMaxSettingsFileBytes) values = ParseSettingsDocument(file.read(file.size()));
  file.close();
  if (!values) {
    // Unreadable: removed so the next save writes a fresh file.
    if (removeUnreadable) QFile::remove(path);
    return false;
  }
  for (const Row& row : kRows) {
    if (row.file == File::RunTime) continue;
    auto found = values->find(QString::fromLatin1(row.key));
    if (found == values->end()) continue;  // a missing element keeps its default
    if (const auto* text = std::get_if<Access<QString>>(&row.access)) {
      d_.*text->field = found->second;
      continue;
    }
    int32_t value = settingsText::toInt(found->second);
    // Other values are taken unchecked; a clamping setter's (the speed) is clamped, silently.
    if (row.rule.clamp) value = std::clamp(value, row.rule.low, row.rule.high);
    // An added key has no older reader to stay compatible with: a hand-edited value out of its
    // range is not taken.
    if (row.file == File::Added && !row.rule.InRange(value)) continue;
    d_.*std::get<Access<int32_t>>(row.access).field = value;
  }
  return true;
}

bool CSetMgr::SaveSettings() {
  QByteArray out;
  QXmlStreamWriter xml(&out);
  xml.setAutoFormatting(false);
  xml.writeStartElement(QStringLiteral("settings"));
  const SettingsData defaults;
  for (const Row& row : kRows) {
    if (row.file == File::RunTime) continue;
    QString name = QString::fromLatin1(row.key);
    const auto* number = std::get_if<Access<int32_t>>(&row.access);
    if (row.file == File::Added && !IsChanged(row, d_, defaults)) continue;
    QString text = number ? QString::number(d_.*number->field)
                          : settingsText::xmlSafe(d_.*std::get<Access<QString>>(row.access).field);
    if (text.isEmpty())
      xml.writeEmptyElement(name);
    else
      xml.writeTextElement(name, text);
  }
  xml.writeEndElement();
  if (xml.hasError()) return false;
  // Written beside the old file and renamed over it: never a half-written settings file.
  QSaveFile file(SettingsFilePath());
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(out) != out.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}
