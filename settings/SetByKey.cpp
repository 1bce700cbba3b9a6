/*
 * Sets one setting from its key name and a text value through the setter the key table lists for
 * it. The outcome comes back as a SetResult, with an optional message. Numeric setters signal an
 * out-of-range value by throwing SettingsException. A temporary reporter installed for the call
 * catches the message they show.
 */
#include "SetByKey.h"

#include "SetMgr.h"
#include "SettingsKeyRows.h"

namespace {

using settingsKeys::Access;
using settingsKeys::Row;

// Catches the message a validated setter shows for an out-of-range value.
class CapturingReporter : public SettingsReporter {
 public:
  void ShowMessage(const QString& text) override { message = text; }
  QString message;
};

}  // namespace

SetResult SetByKey(CSetMgr& settings, const QString& key, const QString& value, QString* message) {
  const Row* found = nullptr;
  for (const Row& row : settingsKeys::kRows)
    if (row.settable && key == QLatin1String(row.key)) found = &row;
  if (!found) {
    if (message) *message = QStringLiteral("unknown setting %1").arg(key);
    return SetResult::UnknownKey;
  }
  // String setters take any text and cannot fail here.
  if (const auto* text = std::get_if<Access<QString>>(&found->access)) {
    (settings.*text->set)(value);
    return SetResult::Stored;
  }
  bool ok = false;
  // Decimal, or 0x... for colours.
  const qlonglong number = value.trimmed().toLongLong(&ok, 0);
  if (!ok || number < INT32_MIN || number > INT32_MAX) {
    if (message) *message = QStringLiteral("%1: \"%2\" is not a whole number").arg(key, value);
    return SetResult::NotANumber;
  }
  CapturingReporter reporter;
  settings.SetReporter(&reporter);
  // Reporting is forced on for the call; afterwards the flag gets its old value back and the
  // reporter is cleared, because reporter is destroyed when this function returns.
  const int32_t reporting = settings.bReportInvalid();
  settings.set_bReportInvalid(1);
  SetResult result = SetResult::Stored;
  // Only SettingsException is caught; the restore steps below run in both outcomes.
  try {
    (settings.*std::get<Access<int32_t>>(found->access).set)(int32_t(number));
  } catch (const SettingsException&) {
    if (message) *message = reporter.message;
    result = SetResult::OutOfRange;
  }
  settings.set_bReportInvalid(reporting);
  settings.SetReporter(nullptr);
  return result;
}
