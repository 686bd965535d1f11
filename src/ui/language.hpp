#pragma once

#include <QLocale>
#include <QString>

#include "ui/settings.hpp"

namespace quorvane::ui {

// The languages the windows can show, by the code their translation files are named with.
inline const QString EnglishCode = QStringLiteral("en");
inline const QString CzechCode = QStringLiteral("cs");

// "cs" or "en" for a choice: System follows the language of `system`, English for a language
// this program has no translation for.
QString LanguageCode(Language choice, const QLocale& system = QLocale::system());

// Puts the program's translation for `code`, and Qt's own texts in that language where the
// system has them, in place of those put before; windows made from now on speak it. Needs the
// application object. False when the program's translation could not be loaded (the windows
// then show their English source texts).
bool UseLanguage(const QString& code);

// The code of the translation in use: "en" until UseLanguage() put another in place.
QString LanguageInUse();
// How numbers are written in the language in use: "40,000" and "0.4" in English, "40 000" and
// "0,4" in Czech, whatever the system's locale says.
QLocale NumberLocale();

// The language the settings file of `places` chose, or the system's.
bool UseChosenLanguage(const ProgramPlaces& places);

}  // namespace quorvane::ui
