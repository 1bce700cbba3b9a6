// The settings document: root element (any name), one child per key, no XML declaration,
// UTF-8. Read by the settings file and by preset files.
#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

// A hand-edited file this large is not ours; it is treated as unreadable.
inline constexpr qint64 kMaxSettingsFileBytes = 16 << 20;

// Text of the first child element of the root for every name; nullopt when unreadable.
std::optional<std::map<QString, QString>> ParseSettingsDocument(const QByteArray& data);
