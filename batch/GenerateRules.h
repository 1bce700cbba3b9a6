// What the generate command checks and names before an export starts, with its own texts:
// the refusals in their order (gallivo-batch makes the shared ones, the main window those and
// a running folder scan), the showcase GIF's name and the export folder as settings keep it.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <optional>

struct SettingsData;

namespace GenerateText {
inline QString Scanning() {
  return QCoreApplication::translate("GenerateRules", "正在添加图片文件过程中……，请稍后点击。");
}
inline QString FolderTitle() { return QCoreApplication::translate("GenerateRules", "将文件导出到："); }
inline QString GifFilter() { return QCoreApplication::translate("GenerateRules", "导出格式(*.gif)"); }
}  // namespace GenerateText

// The refusal text for a list of `pictures` with these settings, or an empty string when the
// export may start. In order: no pictures, no effect chosen, the unchanged default watermark
// text, a showcase of one picture.
QString GenerateRefusal(int pictures, const SettingsData& settings);

// The main window's: the refusal above, then a folder scan still filling the list; nothing
// when the export may start.
std::optional<QString> MainWindowRefusal(int pictureCount, const SettingsData& settings, bool scanning);

// The chosen save name with ".gif" appended unless it already ends so (any case).
QString WithGifExtension(const QString& chosen);

// A folder path as the settings keep it: with one trailing "/".
QString AsExportFolder(const QString& folder);
