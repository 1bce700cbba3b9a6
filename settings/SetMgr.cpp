/*
 * Keeps the one process-wide settings instance: range-checked integer setters go through
 * validated(), its messages through report(), and whole copies of the data stack up for the
 * dialog.
 */
#include "SetMgr.h"

#include <QCoreApplication>

CSetMgr& CSetMgr::Instance() {
  static CSetMgr instance;
  return instance;
}

CSetMgr::CSetMgr() { ResetToDefaults(); }
CSetMgr::~CSetMgr() = default;

void CSetMgr::ResetToDefaults() { d_ = SettingsData{}; }

void CSetMgr::SetReporter(SettingsReporter* reporter) { reporter_ = reporter; }

void CSetMgr::report(const QString& message) {
  (reporter_ ? *reporter_ : static_cast<SettingsReporter&>(defaultReporter_)).ShowMessage(message);
}

void CSetMgr::validated(int32_t& field, int32_t value, const settingsKeys::Rule& rule) {
  if (rule.InRange(value)) {
    store(field, value, rule.bit);
    return;
  }
  // The throw comes before any store, so a reported failure leaves the held value as it was.
  if (d_.bReportInvalid == 1) {
    report(QCoreApplication::translate("SettingsKeys", rule.message));
    throw SettingsException();
  }
  // Out of range and silent: a clamping rule takes the nearer bound (nGIFSpeed 50 gives 100, 20000
  // gives 10000); any other rule leaves the field unchanged.
  if (rule.clamp) field = value > rule.high ? rule.high : rule.low;
}

namespace settingsKeys {
// Only integers have a range.
#define ZLV_TEXT_UNCHECKED(type, key, value, file, settable, rule) \
  static_assert(std::is_same_v<type, int32_t> || !rule.validated, #key);
ZLV_SETTINGS(ZLV_TEXT_UNCHECKED)
#undef ZLV_TEXT_UNCHECKED
}  // namespace settingsKeys

void CSetMgr::PushSnapshot() { snapshots_.push_back(d_); }

void CSetMgr::PopSnapshot(bool restore) {
  if (snapshots_.empty()) return;  // nothing pushed: nothing to restore
  if (restore) d_ = snapshots_.back();
  snapshots_.pop_back();
}
