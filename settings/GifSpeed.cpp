/*
 * Converts GIF frame speeds in milliseconds to and from three presets and to and from seconds
 * text. A table pairs each translatable label with its speed. An index outside the table gives an
 * empty label or 1000 ms. SecondsTextToMs parses typed seconds by hand into whole milliseconds,
 * clamped to the int32 range.
 */
#include "GifSpeed.h"

#include <QCoreApplication>
#include <cmath>
#include <limits>

namespace gifSpeed {
namespace {

struct PresetRow {
  const char* text;  // UTF-8 source text, context "GifSpeed"
  int32_t speed;
};
const PresetRow kPresets[] = {{QT_TRANSLATE_NOOP("GifSpeed", "高速"), 500},
                              {QT_TRANSLATE_NOOP("GifSpeed", "中速"), 1000},
                              {QT_TRANSLATE_NOOP("GifSpeed", "低速"), 1500}};

bool inList(int preset) { return preset >= 0 && preset < int(std::size(kPresets)); }

}  // namespace

QString PresetText(int preset) {
  return inList(preset) ? QCoreApplication::translate("GifSpeed", kPresets[preset].text) : QString();
}

int32_t PresetSpeed(int preset) { return inList(preset) ? kPresets[preset].speed : 1000; }

// Ranges, not exact matches: 700 gives Medium, anything up to 500 gives Fast, and 1500 or more
// gives Slow.
int PresetOfSpeed(int32_t speedMs) {
  if (speedMs <= 500) return Fast;
  if (speedMs >= 1500) return Slow;
  return Medium;
}

QString SecondsText(int32_t speedMs) {
  // 2500 ms gives "2.50"; 1234 gives "1.23".
  return QString::asprintf("%.2f", double(speedMs) * 0.001);
}

int32_t SecondsTextToMs(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  const qsizetype numberStart = i;
  auto digit = [&](qsizetype k) { return k < text.size() && text[k] >= u'0' && text[k] <= u'9'; };
  // Whole seconds, saturated well above any valid speed.
  int64_t ms = 0;
  // Saturating at 2^40 keeps the ×1000 below well inside int64.
  for (; digit(i); ++i) ms = std::min<int64_t>(ms * 10 + (text[i].unicode() - u'0'), int64_t(1) << 40);
  ms *= 1000;
  if (i < text.size() && text[i] == u'.') {
    ++i;
    // Fraction digits weigh 100, 10 and 1 ms; later digits are consumed but add nothing once scale
    // reaches 0, so "1.2349" gives 1234.
    int64_t scale = 100;
    for (; digit(i); ++i, scale /= 10)
      if (scale > 0) ms += (text[i].unicode() - u'0') * scale;
  }
  // No digits, or a lone ".", reads as 0; "5." and ".5" are accepted.
  if (i == numberStart || (i == numberStart + 1 && text[numberStart] == u'.')) return 0;
  // An exponent ("1e1") is rare in typed seconds; the C library reads it, so do we.
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    bool ok = false;
    QString number = text.mid(numberStart);
    qsizetype end = i + 1 - numberStart;
    if (end < number.size() && (number[end] == u'+' || number[end] == u'-')) ++end;
    while (end < number.size() && number[end].isDigit()) ++end;
    double seconds = number.left(end).toDouble(&ok);
    if (ok && std::isfinite(seconds)) ms = int64_t(std::min(std::floor(seconds * 1000.0 + 1e-6), 1e12));
  }
  ms = std::min<int64_t>(ms, std::numeric_limits<int32_t>::max());
  // The sign is applied after clamping, so "-3" gives -3000.
  return int32_t(negative ? -ms : ms);
}

}  // namespace gifSpeed
