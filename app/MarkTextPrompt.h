// The default watermark text is stored as a Chinese prompt. An English window shows an English
// placeholder in its place and keeps the stored default while the field stays empty, so the
// stored value and the generate check stay as they are; a Chinese window shows the text as is.
#pragma once

#include <QString>

namespace markTextPrompt {

// What the text field shows for the stored text.
QString Shown(const QString& stored);
// What to store for the field's text, given the stored one.
QString ToStore(const QString& shown, const QString& stored);
// The placeholder of the field: the prompt in English, empty in Chinese.
QString Placeholder();

}  // namespace markTextPrompt
