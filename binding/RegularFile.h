// Pictures are regular files. Opening a named pipe blocks until a writer comes, which may be
// never, and a device never ends: every place that opens a picture checks the type on the open
// descriptor, which nothing can swap after the check.
#pragma once

#include <QFile>
#include <QString>

// Opens `path` read-only into `file` when it is a regular file or a link to one. False with
// the reason in *why otherwise (not a regular file, or the system's words).
bool OpenRegularFile(QFile& file, const QString& path, QString* why = nullptr);

// What stands at `path` when something is there but no regular file: "a named pipe",
// "a socket", "a device", "a folder"; empty for a regular file, a link to one, or nothing (a
// missing file is reported when it is read).
QString NotAFileKind(const QString& path);
