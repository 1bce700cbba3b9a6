// The language of the interface: Chinese (the program's own source texts) unless the desktop
// asks for English. Decided once from the environment and installed as Qt translators, for the
// program's texts and for Qt's own dialogs and standard buttons.
#pragma once

#include <QString>
#include <functional>

class QCoreApplication;

enum class InterfaceLanguage { Chinese, English };

// The value of an environment variable; empty when unset.
using EnvironmentLookup = std::function<QString(const char* name)>;

// GALLIVO_LANG "zh" or "en" wins; otherwise the first of LANGUAGE (its first colon-separated
// entry), LC_ALL, LC_MESSAGES, LANG that is set and not empty names the language. Languages
// without a translation, "C" and "POSIX" give Chinese.
InterfaceLanguage DecideInterfaceLanguage(const EnvironmentLookup& environment);
InterfaceLanguage DecideInterfaceLanguage();  // from the process environment

// Decides the language from the process environment and installs the translators for it (the
// program's own for English, Qt's for either), replacing ones installed before. Returns the
// language; a missing translation file leaves those texts as they were (Chinese, or Qt's
// English) and is no failure.
InterfaceLanguage InstallTranslators(QCoreApplication& app);

// The language installed last (Chinese before InstallTranslators runs).
InterfaceLanguage CurrentInterfaceLanguage();
// "zh" or "en": which help pages (data/help or data/help/en) the window opens.
QString LanguageTag(InterfaceLanguage language);
