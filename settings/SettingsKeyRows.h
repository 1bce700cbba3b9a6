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
  bool stored;    // in the settings file, which writes the stored rows in table order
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

}  // namespace settingsKeys
