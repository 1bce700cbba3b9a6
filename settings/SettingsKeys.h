// The one table of settings: every field of SettingsData with its default, whether the settings
// file holds it, whether gallivo-batch's --set may set it and how its setter behaves. SetMgr.h
// makes the fields, the getters and the setters from it, SettingsKeyRows.h the key table that
// the settings file and SetByKey walk.
#pragma once

#include <QString>
#include <cstdint>
#include <type_traits>

namespace settingsKeys {

// The change bits the effect pages' setters set when the value differs (CSetMgr::nChangeFlags).
enum ChangeBit : int32_t { NoChange = 0, ResizeChanged = 1, FrameChanged = 2, MarkChanged = 4 };

// How a setter stores its value.
struct Rule {
  int32_t bit = NoChange;  // set in nChangeFlags when the stored value changes
  bool validated = false;  // checked against [low, high]
  int32_t low = 0;
  int32_t high = 0;
  const char* message = nullptr;  // shown (translated, context "SettingsKeys") for a value out of range when bReportInvalid is 1
  bool clamp = false;                 // out of range and silent: clamped rather than ignored
  bool zeroIsOff = false;             // 0 is accepted besides the range (the feature is off)
  bool InRange(int32_t value) const {
    return !validated || (value >= low && value <= high) || (zeroIsOff && value == 0);
  }
};
// Stored as it is.
constexpr Rule Plain() { return {}; }
// Stored as it is; `bit` set when it differs from the held value.
constexpr Rule Changes(ChangeBit bit) { return {bit}; }
// In range: stored as by Changes(bit). Out of range: with bReportInvalid 1 the message is shown
// and SettingsException raised, silently the value is ignored; the held value stays.
constexpr Rule Range(int32_t low, int32_t high, const char* message, ChangeBit bit) {
  return {bit, true, low, high, message, false};
}
// Like Range, but out of range and silent the value is clamped to the nearer bound.
constexpr Rule Clamped(int32_t low, int32_t high, const char* message, ChangeBit bit) {
  return {bit, true, low, high, message, true};
}

// Like Range, with 0 also accepted: the feature is off.
constexpr Rule RangeOrOff(int32_t low, int32_t high, const char* message, ChangeBit bit) {
  return {bit, true, low, high, message, false, true};
}

// Column "file": run-time only; written to and read from the settings file (in row order); or
// an added key, written after the others and only when it differs from its default, so that a
// file without the added features stays what older versions write and read. A file's value of
// an added key out of its range is ignored.
enum class File : uint8_t { RunTime, Stored, Added };
constexpr File RunTime = File::RunTime;
constexpr File Stored = File::Stored;
constexpr File Added = File::Added;
// Column "--set": settable by key (SetByKey, gallivo-batch's --set), or not.
constexpr bool Set = true;
constexpr bool NoSet = false;

// The parameter and return type of a setter and getter: integers by value, texts by reference.
template <class T>
using Param = std::conditional_t<std::is_same_v<T, QString>, const QString&, T>;

}  // namespace settingsKeys

// ZLV_SETTINGS(X) calls X(type, key, default, file, --set, setter) once per setting, in the
// order the settings file writes them (added keys after every other). Booleans are 0/1 integers.
// clang-format off
#define ZLV_SETTINGS(X) \
  /* type     key                  default                                   file     --set  setter */ \
  X(int32_t, bSubDir,             1,                                        Stored,  Set,   Plain()) \
  X(int32_t, bPhotoResize,        0,                                        Stored,  Set,   Plain()) \
  X(int32_t, bPhotoFrames,        0,                                        Stored,  Set,   Plain()) \
  X(int32_t, bPhotoMark,          0,                                        Stored,  Set,   Plain()) \
  X(int32_t, nResizeType,         0,                                        Stored,  Set,   Plain()) \
  X(int32_t, nResizeSimpleType,   0,                                        Stored,  Set,   Changes(ResizeChanged)) \
  X(int32_t, nResizeWidth,        310,                                      Stored,  Set,   Range(1, 3000, QT_TRANSLATE_NOOP("SettingsKeys", "图片宽度范围应该在1到3000之间"), ResizeChanged)) \
  X(int32_t, nResizeHeight,       310,                                      Stored,  Set,   Plain()) \
  X(int32_t, nResizeQuality,      1,                                        Stored,  Set,   Changes(ResizeChanged)) \
  X(int32_t, nFrameType,          1,                                        Stored,  Set,   Changes(FrameChanged)) \
  X(int32_t, nFrameRoundPos,      0,                                        Stored,  Set,   Changes(FrameChanged)) \
  X(int32_t, nFrameRoundRize,     0,                                        Stored,  Set,   Changes(FrameChanged)) \
  X(int32_t, nFrameFileIndex,     0,                                        Stored,  Set,   Changes(FrameChanged)) \
  X(int32_t, nMarkStyle,          0,                                        Stored,  Set,   Changes(MarkChanged)) \
  X(QString, strMarkText,         QStringLiteral("请在此处输入水印文字"),   Stored,  Set,   Changes(MarkChanged)) \
  X(QString, strMarkFont,         QStringLiteral("黑体"),                   Stored,  Set,   Changes(MarkChanged)) \
  X(int32_t, nMarkFontSize,       22,                                       Stored,  Set,   Range(1, 3000, QT_TRANSLATE_NOOP("SettingsKeys", "字体大小应该在1到3000之间"), MarkChanged)) \
  X(int32_t, bMarkFontBold,       0,                                        Stored,  Set,   Changes(MarkChanged)) \
  X(int32_t, bMarkFontIt,         0,                                        Stored,  Set,   Changes(MarkChanged)) \
  X(int32_t, bMarkFontUnder,      0,                                        Stored,  Set,   Changes(MarkChanged)) \
  X(QString, strMarkPicPath,      QString(),                                Stored,  Set,   Changes(MarkChanged)) \
  X(int32_t, nMarkPosStyle,       0,                                        Stored,  Set,   Changes(MarkChanged)) \
  X(int32_t, nMarkPosSimple,      0,                                        Stored,  Set,   Changes(MarkChanged)) \
  X(int32_t, nMarkPosTopUnit,     1,                                        Stored,  Set,   Changes(MarkChanged)) \
  X(int32_t, nMarkPosLeftUnit,    1,                                        Stored,  Set,   Changes(MarkChanged)) \
  X(int32_t, nMarkPosTop,         15,                                       Stored,  Set,   Range(0, 1000, QT_TRANSLATE_NOOP("SettingsKeys", "边距应该在0到1000之间"), MarkChanged)) \
  X(int32_t, nMarkPosLeft,        15,                                       Stored,  Set,   Range(0, 1000, QT_TRANSLATE_NOOP("SettingsKeys", "边距应该在0到1000之间"), MarkChanged)) \
  X(int32_t, nMarkSpace,          20,                                       Stored,  Set,   Range(0, 1000, QT_TRANSLATE_NOOP("SettingsKeys", "间距应该在0到1000之间"), MarkChanged)) \
  X(int32_t, nMarkRows,           0,                                        Stored,  Set,   Changes(MarkChanged)) \
  X(int32_t, nMarkRotate,         0,                                        Stored,  Set,   Range(-180, 180, QT_TRANSLATE_NOOP("SettingsKeys", "旋转角度应该在-180到180之间"), MarkChanged)) \
  X(int32_t, nMarkTransparent,    20,                                       Stored,  Set,   Range(0, 100, QT_TRANSLATE_NOOP("SettingsKeys", "透明度应该在0到100之间"), MarkChanged)) \
  X(QString, strExportDir,        QString(),                                Stored,  Set,   Plain()) \
  X(int32_t, bPhotoGIF,           0,                                        Stored,  Set,   Plain()) \
  X(int32_t, nGIFSpeed,           1000,                                     Stored,  Set,   Clamped(100, 10000, QT_TRANSLATE_NOOP("SettingsKeys", "图片切换速度应该在0.1秒到10秒之间"), NoChange)) \
  X(int32_t, bReportInvalid,      0,                                        RunTime, NoSet, Plain()) \
  X(int32_t, nChangeFlags,        0,                                        RunTime, NoSet, Plain()) \
  X(int32_t, nMarkColor,          0xFFFFFF,                                 RunTime, Set,   Changes(MarkChanged)) \
  X(int32_t, bPkvToJpg,           0,                                        RunTime, Set,   Plain()) \
  X(int32_t, nGIFWidth,           0,                                        RunTime, NoSet, Plain()) \
  X(int32_t, nGIFHeight,          0,                                        RunTime, NoSet, Plain()) \
  X(int32_t, nGIFFrameCount,      0,                                        RunTime, NoSet, Plain()) \
  X(QString, strGIFPath,          QString(),                                RunTime, NoSet, Plain()) \
  X(int32_t, bPhotoCanvas,        0,                                        Added,   Set,   Changes(ResizeChanged)) \
  X(int32_t, nCanvasWidth,        800,                                      Added,   Set,   Range(100, 5000, QT_TRANSLATE_NOOP("SettingsKeys", "画布宽度应该在100到5000之间"), ResizeChanged)) \
  X(int32_t, nCanvasHeight,       800,                                      Added,   Set,   Range(100, 5000, QT_TRANSLATE_NOOP("SettingsKeys", "画布高度应该在100到5000之间"), ResizeChanged)) \
  X(int32_t, nCanvasFill,         90,                                       Added,   Set,   Range(50, 100, QT_TRANSLATE_NOOP("SettingsKeys", "商品占画布的比例应该在50%到100%之间"), ResizeChanged)) \
  X(int32_t, nCanvasColor,        0xFFFFFF,                                 Added,   Set,   Changes(ResizeChanged)) \
  X(int32_t, bCanvasTrim,         1,                                        Added,   Set,   Changes(ResizeChanged)) \
  X(int32_t, bCanvasEnlarge,      0,                                        Added,   Set,   Changes(ResizeChanged)) \
  X(int32_t, nMaxFileKB,          0,                                        Added,   Set,   RangeOrOff(10, 50000, QT_TRANSLATE_NOOP("SettingsKeys", "文件大小上限应该为0（不限）或在10到50000 KB之间"), ResizeChanged)) \
  X(int32_t, nJpegQuality,        0,                                        Added,   Set,   RangeOrOff(30, 100, QT_TRANSLATE_NOOP("SettingsKeys", "图片质量应该为0（按质量档次）或在30到100之间"), ResizeChanged)) \
  X(int32_t, bKeepTree,           0,                                        Added,   Set,   Plain())
// clang-format on
