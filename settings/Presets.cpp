/*
 * Reads, lists, applies, compares, saves and deletes presets: small settings documents checked
 * against the same table of settings rows the setters use. Read guards the file and passes its
 * bytes to FromDocument. FromDocument keeps known settable keys, records the first bad value as
 * the preset's problem and collects the descriptions. List merges the shipped folder and then the
 * user folder into a map keyed by name. Apply goes through SetByKey in table order; SaveUserPreset
 * writes the settable keys, except the output and run keys, through QSaveFile.
 */
#include "Presets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <algorithm>
#include <set>

#include "InterfaceLanguage.h"
#include "SetByKey.h"
#include "SetMgr.h"
#include "SettingsDocument.h"
#include "SettingsKeyRows.h"
#include "SettingsText.h"
#include "zlvplatform.h"

QString Preset::ShownName() const {
  const bool english = CurrentInterfaceLanguage() == InterfaceLanguage::English;
  return english && !englishName.isEmpty() ? englishName : name;
}

QString Preset::ShownDescription() const {
  const bool english = CurrentInterfaceLanguage() == InterfaceLanguage::English;
  return english && !englishDescription.isEmpty() ? englishDescription : description;
}

namespace presets {

namespace {

using settingsKeys::Access;
using settingsKeys::Row;

const QString kDescription = QStringLiteral("description");
const QString kEnglishName = QStringLiteral("name_en");
const QString kEnglishDescription = QStringLiteral("description_en");

// Where the pictures go and how the run is driven are not a preset's business: a user preset
// saves the rest.
const std::set<QString> kNotSaved = {QStringLiteral("bSubDir"), QStringLiteral("strExportDir"),
                                     QStringLiteral("bPhotoGIF"), QStringLiteral("nGIFSpeed"),
                                     QStringLiteral("bKeepTree"), QStringLiteral("bPkvToJpg")};

// A name's file, as UTF-8, may take at most this many bytes with its extension.
constexpr qsizetype kMaxFileNameBytes = 255;

const Row* settableRow(const QString& key) {
  for (const Row& row : settingsKeys::kRows)
    if (row.settable && key == QLatin1String(row.key)) return &row;
  return nullptr;
}

// Why a value cannot go into its setting (empty when it can), checked as the setters check it.
QString valueProblem(const Row& row, const QString& value) {
  // String settings take any text, so only numbers are checked.
  if (std::holds_alternative<Access<QString>>(row.access)) return {};
  bool ok = false;
  // Base 0 reads "0x..." as hex and a leading 0 as octal ("010" is 8), the same parse SetByKey
  // uses, so a value refused here is refused there too.
  const qlonglong number = value.trimmed().toLongLong(&ok, 0);
  if (!ok || number < INT32_MIN || number > INT32_MAX)
    return QStringLiteral("%1: \"%2\" is not a whole number").arg(QLatin1String(row.key), value);
  // rule.message is a source text translated in context "SettingsKeys".
  if (!row.rule.InRange(int32_t(number)))
    return QStringLiteral("%1: %2").arg(QLatin1String(row.key),
                                        QCoreApplication::translate("SettingsKeys", row.rule.message));
  return {};
}

QString folderOf(uint32_t (*where)(char16_t*, uint32_t), const QString& below) {
  char16_t buf[4096];
  const uint32_t n = where(buf, 4096);
  // A count of 0 means the platform has no such folder; the empty result makes readFolder skip it.
  return n == 0 ? QString() : QString::fromUtf16(buf, n) + below;
}

QString nameOf(const QString& path) {
  QString name = QFileInfo(path).fileName();
  // Only a trailing ".xml" is cut, so "Warm.xml" is named "Warm".
  if (name.endsWith(kExtension)) name.chop(kExtension.size());
  return name;
}

void readFolder(const QString& folder, bool user, std::map<QString, Preset>& into) {
  if (folder.isEmpty()) return;
  const QDir dir(folder);
  // QDir::System also lists special files and broken links; Read marks those "not a preset file"
  // or "no such file" instead of opening them.
  const QStringList files = dir.entryList({QStringLiteral("*") + kExtension}, QDir::Files | QDir::System, QDir::Name);
  for (const QString& file : files) {
    // Hidden files are skipped, matching NameProblem's ban on a leading ".".
    if (file.startsWith(QLatin1Char('.'))) continue;
    Preset p = Read(dir.filePath(file), user);
    // Because the user folder is read second, its preset replaces a shipped one with the same
    // name.
    into[p.name] = std::move(p);
  }
}

}  // namespace

QString ShippedFolder() { return folderOf(zlvProgramDir, QStringLiteral("data/presets/")); }
QString UserFolder() { return folderOf(zlvUserDataDir, QStringLiteral("Gallivo/presets/")); }

Preset Read(const QString& path, bool user) {
  Preset p;
  p.path = path;
  p.name = nameOf(path);
  p.user = user;
  const QFileInfo info(path);
  // Only a regular file: a pipe or a device would hang or never end.
  if (!info.exists()) {
    p.problem = QStringLiteral("no such file");
    return p;
  }
  if (!info.isFile() || info.size() > kMaxSettingsFileBytes) {
    p.problem = QStringLiteral("not a preset file");
    return p;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    p.problem = file.errorString();
    return p;
  }
  // Read at its checked size: read(limit) would take the whole limit's memory first.
  Preset read = FromDocument(file.read(info.size()));
  // FromDocument leaves name, path and user empty; they come from the file instead.
  read.name = std::move(p.name);
  read.path = std::move(p.path);
  read.user = user;
  return read;
}

Preset FromDocument(const QByteArray& document) {
  Preset p;
  const std::optional<std::map<QString, QString>> values = ParseSettingsDocument(document);
  if (!values) {
    p.problem = QStringLiteral("not a settings document");
    return p;
  }
  // The three description keys are handled before the row lookup so they are never dropped as
  // unknown; simplified() collapses each to one line.
  for (const auto& [key, value] : *values) {
    if (key == kDescription) {
      p.description = value.simplified();
      continue;
    }
    if (key == kEnglishName) {
      p.englishName = value.simplified();
      continue;
    }
    if (key == kEnglishDescription) {
      p.englishDescription = value.simplified();
      continue;
    }
    // Keys this version does not know are passed over, as the settings file does.
    const Row* row = settableRow(key);
    if (!row) continue;
    const QString problem = valueProblem(*row, value);
    // Only the first problem is kept, but the bad value is still stored in values.
    if (!problem.isEmpty() && p.problem.isEmpty()) p.problem = problem;
    p.values.emplace(key, value);
  }
  // A document with nothing but descriptions or unknown keys is unusable.
  if (p.problem.isEmpty() && p.values.empty()) p.problem = QStringLiteral("sets nothing");
  return p;
}

std::vector<Preset> List() {
  std::map<QString, Preset> byName;
  readFolder(ShippedFolder(), false, byName);
  readFolder(UserFolder(), true, byName);
  std::vector<Preset> all;
  // The map already iterates in name order, which gives List its sorting.
  for (auto& [name, preset] : byName) all.push_back(std::move(preset));
  return all;
}

std::optional<Preset> Find(const QString& nameOrFile) {
  // Any "/" means a path; such a file is read as a shipped preset (user false).
  if (nameOrFile.contains(QLatin1Char('/'))) {
    if (!QFileInfo::exists(nameOrFile)) return std::nullopt;
    return Read(nameOrFile, false);
  }
  for (Preset& p : List())
    if (p.name == nameOrFile) return std::move(p);
  return std::nullopt;
}

QString NameProblem(const QString& name) {
  if (name.trimmed().isEmpty()) return QCoreApplication::translate("Presets", "预设名称不能为空。");
  if (name.contains(QLatin1Char('/'))) return QCoreApplication::translate("Presets", "预设名称不能包含“/”。");
  for (QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
      return QCoreApplication::translate("Presets", "预设名称不能包含控制字符。");
  if (name.startsWith(QLatin1Char('.')))
    return QCoreApplication::translate("Presets", "预设名称不能以“.”开头。");
  // Counted in UTF-8 bytes together with ".xml": 251 ASCII characters is the longest allowed, and
  // each CJK character costs 3 bytes.
  if ((name + kExtension).toUtf8().size() > kMaxFileNameBytes)
    return QCoreApplication::translate("Presets", "预设名称太长。");
  return {};
}

bool Apply(CSetMgr& settings, const Preset& preset, QString* why) {
  if (!preset.Usable()) {
    if (why) *why = preset.problem;
    return false;
  }
  // In the table's order, so that a preset applies the same whatever its element order.
  for (const Row& row : settingsKeys::kRows) {
    const auto found = preset.values.find(QLatin1String(row.key));
    if (found == preset.values.end()) continue;
    QString message;
    if (SetByKey(settings, found->first, found->second, &message) != SetResult::Stored) {
      if (why) *why = message;
      return false;
    }
  }
  return true;
}

bool Matches(const CSetMgr& settings, const Preset& preset) {
  if (!preset.Usable()) return false;
  const SettingsData& d = settings.Data();
  for (const auto& [key, value] : preset.values) {
    // Keys that are no longer settable are ignored, as Apply ignores them.
    const Row* row = settableRow(key);
    if (!row) continue;
    if (const auto* text = std::get_if<Access<QString>>(&row->access)) {
      if (d.*text->field != value) return false;
    } else if (d.*std::get<Access<int32_t>>(row->access).field != int32_t(value.trimmed().toLongLong(nullptr, 0))) {
      return false;
    }
  }
  return true;
}

bool SaveUserPreset(const QString& name, const SettingsData& settings, const QString& description, QString* why) {
  auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  if (const QString problem = NameProblem(name); !problem.isEmpty()) return fail(problem);
  const QString folder = UserFolder();
  // mkpath creates missing parent folders and also succeeds when the folder already exists.
  if (folder.isEmpty() || !QDir().mkpath(folder)) return fail(QStringLiteral("no folder for user presets"));
  QByteArray out;
  QXmlStreamWriter xml(&out);
  xml.writeStartElement(QStringLiteral("settings"));
  if (!description.isEmpty()) xml.writeTextElement(kDescription, settingsText::xmlSafe(description));
  for (const Row& row : settingsKeys::kRows) {
    const QString key = QLatin1String(row.key);
    // kNotSaved keeps output and run settings out of the file, so applying a user preset leaves
    // them alone.
    if (!row.settable || kNotSaved.count(key)) continue;
    const auto* number = std::get_if<Access<int32_t>>(&row.access);
    const QString text = number ? QString::number(settings.*number->field)
                                : settingsText::xmlSafe(settings.*std::get<Access<QString>>(row.access).field);
    // An empty string setting is still written, as an empty element, so applying the preset
    // empties it as well.
    if (text.isEmpty())
      xml.writeEmptyElement(key);
    else
      xml.writeTextElement(key, text);
  }
  xml.writeEndElement();
  QSaveFile file(folder + name + kExtension);
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
  // An uncommitted QSaveFile is discarded, so a failed write leaves any earlier preset of that
  // name untouched.
  if (file.write(out) != out.size() || !file.commit()) return fail(file.errorString());
  return true;
}

bool DeleteUserPreset(const QString& name, QString* why) {
  auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  // The same name rules as saving, so only a file name a save could have produced is removed.
  if (const QString problem = NameProblem(name); !problem.isEmpty()) return fail(problem);
  const QString path = UserFolder() + name + kExtension;
  // An empty UserFolder() is refused even though path was already built; shipped presets live
  // elsewhere and are never reached.
  if (UserFolder().isEmpty() || !QFileInfo(path).isFile())
    return fail(QCoreApplication::translate("Presets", "没有名为“%1”的自定义预设。").arg(name));
  QFile file(path);
  if (!file.remove()) return fail(file.errorString());
  return true;
}

}  // namespace presets
