/*
 * Reads a settings document into a map from each root child's name to its text. It gives nullopt
 * for an XML declaration, anything but whitespace before the root, an XML error or a missing root.
 */
#include "SettingsDocument.h"

#include <QXmlStreamReader>

std::optional<std::map<QString, QString>> ParseSettingsDocument(const QByteArray& data) {
  QXmlStreamReader xml(data);
  std::map<QString, QString> values;
  bool rootSeen = false;
  while (!xml.atEnd()) {
    QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartDocument) {
      if (!xml.documentVersion().isEmpty()) return std::nullopt;  // a declaration comes first
      continue;
    }
    if (token == QXmlStreamReader::EndDocument || token == QXmlStreamReader::Invalid) break;
    if (!rootSeen) {
      if (token == QXmlStreamReader::Characters && xml.isWhitespace()) continue;
      if (token != QXmlStreamReader::StartElement) return std::nullopt;  // comment, PI, DTD
      rootSeen = true;
      continue;
    }
    if (token == QXmlStreamReader::StartElement) {
      // A child of the root: take its whole text, once per name.
      QString name = xml.name().toString();
      // Reading up to the end tag also consumes nested elements, so they never become keys;
      // emplace keeps the first of duplicate names.
      QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
      values.emplace(name, text);
    }
  }
  if (xml.hasError() || !rootSeen) return std::nullopt;
  return values;
}
