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
// A run with several presets.
inline QString ShowcaseWithPresets() {
  return QCoreApplication::translate("GenerateRules",
                                     "动态展示图片不能与多个预设同时导出。请关闭“合并生成一张动态宝贝展示图片”，"
                                     "或在“多个预设...”中只保留一个预设。");
}
inline QString PresetMissing(const QString& name) {
  return QCoreApplication::translate("GenerateRules", "找不到预设“%1”。").arg(name);
}
inline QString PresetUnusable(const QString& name, const QString& why) {
  return QCoreApplication::translate("GenerateRules", "预设“%1”无法使用：%2").arg(name, why);
}
inline QString PresetRefusal(const QString& name, const QString& refusal) {
  return QCoreApplication::translate("GenerateRules", "预设“%1”：%2").arg(name, refusal);
}
inline QString FolderNotMade(const QString& folder, const QString& why) {
  return QCoreApplication::translate("GenerateRules", "无法创建文件夹“%1”：%2").arg(folder, why);
}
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
