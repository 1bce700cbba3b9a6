// The table of settings (SettingsKeys.h) as data: per key its field, getter and setter, for the
// code that goes through the keys by name (the settings file, SetByKey) and for tests.
#pragma once

#include <variant>

#include "SetMgr.h"

namespace settingsKeys {

template <class T>
struct Access {
  T SettingsData::*field;
  Param<T> (CSetMgr::*get)() const;
  void (CSetMgr::*set)(Param<T>);
};

struct Row {
  const char* key;
  File file;      // in the settings file (which writes the rows in table order), or not
  bool settable;  // by SetByKey (gallivo-batch's --set)
  Rule rule;
  std::variant<Access<int32_t>, Access<QString>> access;
};

// Every row of ZLV_SETTINGS, in its order.
inline constexpr Row kRows[] = {
#define ZLV_ROW(type, key, value, file, settable, rule) \
  {#key, file, settable, rule, Access<type>{&SettingsData::key, &CSetMgr::key, &CSetMgr::set_##key}},
    ZLV_SETTINGS(ZLV_ROW)
#undef ZLV_ROW
};

// Whether the row's field differs between two sets of settings.
inline bool IsChanged(const Row& row, const SettingsData& a, const SettingsData& b) {
  return std::visit([&](const auto& access) { return a.*access.field != b.*access.field; }, row.access);
}

}  // namespace settingsKeys
