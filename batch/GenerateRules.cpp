/*
 * Builds the pre-export refusal text by testing conditions in a fixed order and returning the
 * first match; it also normalises GIF save names and export folder paths.
 */
#include "GenerateRules.h"

#include <QCoreApplication>

#include "SetMgr.h"

QString GenerateRefusal(int pictures, const SettingsData& s) {
  if (pictures == 0)
    return QCoreApplication::translate(
        "GenerateRules",
        "您尚未添加需要处理的图片。请在左侧“添加图片”框内点击“添加图片...”或“添加文件夹..."
        "”按钮添加您要处理的图片。");
  // A canvas or a file-size cap alone counts as a chosen effect.
  const bool canvasOrCap = s.bPhotoCanvas == 1 || s.nMaxFileKB > 0;
  if (s.bPhotoResize == 0 && s.bPhotoMark == 0 && s.bPhotoFrames == 0 && s.bPhotoGIF == 0 && !canvasOrCap)
    return QCoreApplication::translate(
        "GenerateRules",
        "您尚未选择图片生成效果。请在右侧的“图片生成设置”框内选择生成图片效果。您可以选择配置 "
        "“图片瘦身”、“为图片增加边框/圆角”或“为图片增加水印”中的一种或多种效果组合。");
  // The placeholder counts as missing text only when bPhotoMark is on and nMarkStyle is 0.
  if (s.bPhotoMark == 1 && s.nMarkStyle == 0 && s.strMarkText == QStringLiteral("请在此处输入水印文字"))
    return QCoreApplication::translate("GenerateRules",
                                       "您尚未输入水印文字。请在输入框中输入您想要显示的水印文字。");
  if (pictures == 1 && s.bPhotoGIF == 1)
    return QCoreApplication::translate("GenerateRules", "您只添加了一张图片，无法生成动态展示图片。");
  return {};
}

std::optional<QString> MainWindowRefusal(int pictureCount, const SettingsData& settings, bool scanning) {
  QString refusal = GenerateRefusal(pictureCount, settings);
  if (!refusal.isEmpty()) return refusal;
  // Only the window knows of a scan still filling the list.
  if (scanning) return GenerateText::Scanning();
  return std::nullopt;
}

QString WithGifExtension(const QString& chosen) {
  // "a.GIF" stays as it is; "a" becomes "a.gif".
  if (chosen.right(4).toLower() == QLatin1String(".gif")) return chosen;
  return chosen + QLatin1String(".gif");
}

QString AsExportFolder(const QString& folder) {
  QString out = folder;
  while (out.size() > 1 && out.endsWith(QLatin1Char('/'))) out.chop(1);
  if (!out.endsWith(QLatin1Char('/'))) out += QLatin1Char('/');
  return out;
}
