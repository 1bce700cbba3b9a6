// CSetMgr: the one process-wide holder of the user's settings and a few run-time fields.
// Persistent fields are named by their file keys; booleans are 0/1 integers.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "SettingsException.h"
#include "SettingsKeys.h"
#include "SettingsReporter.h"

// Every field with its default (settings/SettingsKeys.h); copied whole by snapshots.
struct SettingsData {
#define ZLV_FIELD(type, key, value, file, settable, rule) type key = value;
  ZLV_SETTINGS(ZLV_FIELD)
#undef ZLV_FIELD

  bool operator==(const SettingsData&) const = default;
};

class CSetMgr {
 public:
  using ChangeBit = settingsKeys::ChangeBit;
  using enum settingsKeys::ChangeBit;

  static CSetMgr& Instance();
  virtual ~CSetMgr();
  CSetMgr(const CSetMgr&) = delete;
  CSetMgr& operator=(const CSetMgr&) = delete;

  void ResetToDefaults();

  // The settings file: per-user data folder + "Gallivo/settings.xml" (the folder is created),
  // or "settings.xml" in the current folder when it cannot be.
  static QString SettingsFilePath();
  bool LoadSettings();
  // Reads another settings file the same way; an unreadable one is deleted only when asked
  // (the program's own file is, a file named on gallivo-batch's command line is not).
  bool LoadSettingsFile(const QString& path, bool removeUnreadable);
  bool SaveSettings();

  // Out-of-range messages go here; null restores the default (the log).
  void SetReporter(SettingsReporter* reporter);

  // Everything at once (snapshots, tests).
  const SettingsData& Data() const { return d_; }

// One getter and one setter per row of the table: key() and set_key(v). The setters store as
// the table's rule says (settingsKeys::Plain, Changes, Range, Clamped); a failing validated
// setter never changes the held value.
#define ZLV_ACCESSORS(type, key, value, file, settable, rule) \
  settingsKeys::Param<type> key() const { return d_.key; }    \
  void set_##key(settingsKeys::Param<type> v) { apply(d_.key, v, settingsKeys::rule); }
  ZLV_SETTINGS(ZLV_ACCESSORS)
#undef ZLV_ACCESSORS

  // Snapshot stack of the settings dialog: push on open, pop with restore on Cancel.
  void PushSnapshot();
  void PopSnapshot(bool restore);
  size_t SnapshotCount() const { return snapshots_.size(); }

 private:
  CSetMgr();
  template <class T>
  void store(T& field, const T& value, int32_t bit) {
    if (field != value) d_.nChangeFlags |= bit;
    field = value;
  }
  void apply(QString& field, const QString& value, const settingsKeys::Rule& rule) {
    store(field, value, rule.bit);
  }
  void apply(int32_t& field, int32_t value, const settingsKeys::Rule& rule) {
    if (rule.validated)
      validated(field, value, rule);
    else
      store(field, value, rule.bit);
  }
  void validated(int32_t& field, int32_t value, const settingsKeys::Rule& rule);
  void report(const QString& message);

  SettingsData d_;
  std::vector<SettingsData> snapshots_;
  SettingsReporter* reporter_ = nullptr;
  LogReporter defaultReporter_;
};
