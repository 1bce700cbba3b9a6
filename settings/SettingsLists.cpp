/*
 * Builds the translated texts of the settings lists and panel labels from fixed source-text tables
 * of context "SettingsLists". Each public function translates at call time, so a language change
 * shows on the next call. Index arguments are checked against the table sizes, and out-of-range
 * ones give an empty result. The estimate helpers turn byte counts and quality levels into the
 * panel's figures.
 */
#include "SettingsLists.h"

#include <QCoreApplication>
#include <iterator>

namespace settingsLists {
namespace {

// Table texts are UTF-8 source texts of context "SettingsLists", shown translated.
QString text(const char* source) { return QCoreApplication::translate("SettingsLists", source); }

// N comes from the array, so every entry is translated in table order and a list index equals the
// stored setting index.
template <size_t N>
QStringList listOf(const char* const (&texts)[N]) {
  QStringList list;
  for (const char* t : texts) list << text(t);
  return list;
}

// Index 3, the last entry, is the one kCustomSize names.
const char* const kSizePresets[] = {
    QT_TRANSLATE_NOOP("SettingsLists", "较小图片（310像素宽，约20KB，适合宝贝图片）"),
    QT_TRANSLATE_NOOP("SettingsLists", "中等图片（500像素宽，约100KB，适合宝贝描述）"),
    QT_TRANSLATE_NOOP("SettingsLists", "较大图片（700像素宽，约130KB，适合宽版宝贝描述）"),
    QT_TRANSLATE_NOOP("SettingsLists", "自定义大小 ...")};
// Three entries, the same count EstimateQuality accepts.
const char* const kQualities[] = {QT_TRANSLATE_NOOP("SettingsLists", "高等质量"),
                                  QT_TRANSLATE_NOOP("SettingsLists", "中等质量"),
                                  QT_TRANSLATE_NOOP("SettingsLists", "低等质量")};
const char* const kCorners[] = {
    QT_TRANSLATE_NOOP("SettingsLists", "四角"),          QT_TRANSLATE_NOOP("SettingsLists", "左上角"),
    QT_TRANSLATE_NOOP("SettingsLists", "左下角"),        QT_TRANSLATE_NOOP("SettingsLists", "右上角"),
    QT_TRANSLATE_NOOP("SettingsLists", "右下角"),        QT_TRANSLATE_NOOP("SettingsLists", "左上角+左下角"),
    QT_TRANSLATE_NOOP("SettingsLists", "右上角+右下角"), QT_TRANSLATE_NOOP("SettingsLists", "左上角+右上角"),
    QT_TRANSLATE_NOOP("SettingsLists", "左下角+右下角"), QT_TRANSLATE_NOOP("SettingsLists", "左上角+右下角"),
    QT_TRANSLATE_NOOP("SettingsLists", "左下角+右上角")};
const char* const kRadii[] = {QT_TRANSLATE_NOOP("SettingsLists", "小圆角（圆角半径为10像素）"),
                              QT_TRANSLATE_NOOP("SettingsLists", "中等圆角（圆角半径为20像素）"),
                              QT_TRANSLATE_NOOP("SettingsLists", "大圆角（圆角半径为30像素）")};
// Its order matches kDescriptions and kMarginRows entry by entry.
const char* const kPositions[] = {QT_TRANSLATE_NOOP("SettingsLists", "右下角"),
                                  QT_TRANSLATE_NOOP("SettingsLists", "左下角"),
                                  QT_TRANSLATE_NOOP("SettingsLists", "左上角"),
                                  QT_TRANSLATE_NOOP("SettingsLists", "右上角"),
                                  QT_TRANSLATE_NOOP("SettingsLists", "底部并左右居中"),
                                  QT_TRANSLATE_NOOP("SettingsLists", "顶部并左右居中"),
                                  QT_TRANSLATE_NOOP("SettingsLists", "左边并上下居中"),
                                  QT_TRANSLATE_NOOP("SettingsLists", "右边并上下居中"),
                                  QT_TRANSLATE_NOOP("SettingsLists", "图片中心")};
const char* const kUnits[] = {QT_TRANSLATE_NOOP("SettingsLists", "百分比"),
                              QT_TRANSLATE_NOOP("SettingsLists", "像素")};
// These numbers are not marked for translation but still go through text() like every other table.
const char* const kFontSizes[] = {"8",  "9",  "10", "11", "12", "14", "16", "18",
                                  "20", "22", "24", "26", "28", "36", "48", "72"};
const char* const kDescriptions[] = {QT_TRANSLATE_NOOP("SettingsLists", "水印显示在图像右下角"),
                                     QT_TRANSLATE_NOOP("SettingsLists", "水印显示在图像左下角"),
                                     QT_TRANSLATE_NOOP("SettingsLists", "水印显示在图像左上角"),
                                     QT_TRANSLATE_NOOP("SettingsLists", "水印显示在图像右上角"),
                                     QT_TRANSLATE_NOOP("SettingsLists", "水印显示在图像底部并左右居中"),
                                     QT_TRANSLATE_NOOP("SettingsLists", "水印显示在图像顶部并左右居中"),
                                     QT_TRANSLATE_NOOP("SettingsLists", "水印显示在图像左部并上下居中"),
                                     QT_TRANSLATE_NOOP("SettingsLists", "水印显示在图像右部并上下居中"),
                                     QT_TRANSLATE_NOOP("SettingsLists", "水印显示在图像中心")};

// Labels of a position's two margin rows; an empty source text marks a row the panel hides.
struct MarginRow {
  const char* first;
  const char* second;
};
// One row per entry of kPositions, in its order: the four corners have two margins, the four edge
// positions one, and the last position none.
const MarginRow kMarginRows[] = {
    {QT_TRANSLATE_NOOP("SettingsLists", "下边距"), QT_TRANSLATE_NOOP("SettingsLists", "右边距")},
    {QT_TRANSLATE_NOOP("SettingsLists", "下边距"), QT_TRANSLATE_NOOP("SettingsLists", "左边距")},
    {QT_TRANSLATE_NOOP("SettingsLists", "上边距"), QT_TRANSLATE_NOOP("SettingsLists", "左边距")},
    {QT_TRANSLATE_NOOP("SettingsLists", "上边距"), QT_TRANSLATE_NOOP("SettingsLists", "右边距")},
    {QT_TRANSLATE_NOOP("SettingsLists", "下边距"), ""},
    {QT_TRANSLATE_NOOP("SettingsLists", "上边距"), ""},
    {QT_TRANSLATE_NOOP("SettingsLists", "左边距"), ""},
    {QT_TRANSLATE_NOOP("SettingsLists", "右边距"), ""},
    {"", ""}};

}  // namespace

QStringList SizePresets() { return listOf(kSizePresets); }
QStringList Qualities() { return listOf(kQualities); }
QStringList Corners() { return listOf(kCorners); }
// Corners() has eleven entries, so index 2 exists; it gets a trailing blank.
QStringList PageCorners() {
  QStringList list = Corners();
  list[2] += u' ';
  return list;
}
QStringList Radii() { return listOf(kRadii); }
QStringList Positions() { return listOf(kPositions); }
QStringList Units() { return listOf(kUnits); }
QStringList FontSizes() { return listOf(kFontSizes); }

// posStyle 1 gives the tiled text whatever posSimple is; otherwise posSimple indexes the nine
// descriptions, so 8 gives the last one and 9 or -1 an empty QString.
QString PositionDescription(int posStyle, int posSimple) {
  if (posStyle == 1) return QCoreApplication::translate("SettingsLists", "平铺水印");
  if (posSimple < 0 || posSimple >= int(std::size(kDescriptions))) return QString();
  return text(kDescriptions[posSimple]);
}

MarginRows MarginRowsOf(int position) {
  // A hand-edited position outside the list has no rows to show.
  if (position < 0 || position >= int(std::size(kMarginRows))) return {};
  return {text(kMarginRows[position].first), text(kMarginRows[position].second)};
}

// Integer division rounds down and 1 is added, so any count shows at least 1 KB: 0 bytes gives 1,
// 1500 gives 2, 2048 gives 3.
QString EstimateText(int bytes) {
  return QCoreApplication::translate("SettingsLists", "图片大小约 %1 KB").arg(bytes / 1024 + 1);
}

// Levels 0, 1 and 2 give 85, 75 and 65; any other level gives 0.
int EstimateQuality(int qualityLevel) {
  static const int kQuality[] = {85, 75, 65};
  return qualityLevel >= 0 && qualityLevel < 3 ? kQuality[qualityLevel] : 0;
}

}  // namespace settingsLists
