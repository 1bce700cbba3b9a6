// Presets: settings files in the program's own format holding only the keys they set, with a
// one-line description (and an English name and description) as elements older readers pass over. Shipped in
// the program folder's data/presets/, the user's own in $XDG_DATA_HOME/Gallivo/presets/; a
// user preset wins over a shipped one of the same name. A preset's name is its file name
// without ".xml".
#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

class CSetMgr;
struct SettingsData;

struct Preset {
  QString name;
  QString path;
  QString description;
  QString englishName;
  QString englishDescription;
  bool user = false;
  std::map<QString, QString> values;  // the keys it sets, as written
  QString problem;                    // why it cannot be applied; empty when it can
  bool Usable() const { return problem.isEmpty(); }
  // Name and description in the interface language (the English ones when the interface is
  // English and the preset has them); the name stays the preset's identity either way.
  QString ShownName() const;
  QString ShownDescription() const;
};

namespace presets {

inline const QString kExtension = QStringLiteral(".xml");

QString ShippedFolder();  // ends in "/"
QString UserFolder();     // ends in "/"; empty when there is no user data folder

// Reads one preset file; a file that cannot be read or holds a bad value comes back with its
// problem set.
Preset Read(const QString& path, bool user);
// The preset a document holds (name, path and user left empty), its problem set when it is
// not a settings document or holds a bad value.
Preset FromDocument(const QByteArray& document);
// Every preset, shipped and the user's (the user's wins by name), sorted by name.
std::vector<Preset> List();
// A preset by name, or by the path of a preset file (anything holding "/").
std::optional<Preset> Find(const QString& nameOrFile);

// Why a name cannot name a preset file (empty when it can): empty, "/", a character the file
// system refuses, a hidden name, too long.
QString NameProblem(const QString& name);

// Applies the preset's keys through the validated setters; the keys it does not name keep
// their values. False with the reason when the preset is not usable.
bool Apply(CSetMgr& settings, const Preset& preset, QString* why);
// Whether the settings still hold every value the preset sets.
bool Matches(const CSetMgr& settings, const Preset& preset);

// Saves the effect settings (everything but where the pictures go) as the user's preset
// `name`; replaces the user's own preset of that name. False with the reason.
bool SaveUserPreset(const QString& name, const SettingsData& settings, const QString& description, QString* why);
// Deletes the user's preset `name` (shipped presets cannot be deleted).
bool DeleteUserPreset(const QString& name, QString* why);

}  // namespace presets
