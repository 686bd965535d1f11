#include "ui/language.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace quorvane::ui {
namespace {

// The translators in use, owned by the application so that they go with it.
QPointer<QTranslator>& OwnTranslator() {
  static QPointer<QTranslator> translator;
  return translator;
}

QPointer<QTranslator>& QtTranslator() {
  static QPointer<QTranslator> translator;
  return translator;
}

QString& InUse() {
  static QString code = EnglishCode;
  return code;
}

void Remove(QPointer<QTranslator>& translator) {
  if (translator.isNull()) return;
  QCoreApplication::removeTranslator(translator);
  delete translator.data();
}

}  // namespace

QString LanguageCode(Language choice, const QLocale& system) {
  switch (choice) {
    case Language::English:
      return EnglishCode;
    case Language::Czech:
      return CzechCode;
    case Language::System:
      break;
  }
  return system.language() == QLocale::Czech ? CzechCode : EnglishCode;
}

bool UseLanguage(const QString& code) {
  Remove(OwnTranslator());
  Remove(QtTranslator());
  // The translations are built into the program, so that it speaks them wherever it is run
  // from.
  auto* own = new QTranslator(QCoreApplication::instance());
  const bool loaded = own->load(QStringLiteral(":/i18n/quorvane_%1.qm").arg(code));
  if (loaded) {
    QCoreApplication::installTranslator(own);
    OwnTranslator() = own;
  } else {
    delete own;
  }
  // The buttons and dialogs Qt draws itself (Yes, No, Cancel, the file dialog) come from the
  // system's Qt translations, where they are installed.
  auto* qt = new QTranslator(QCoreApplication::instance());
  if (code != EnglishCode && qt->load(QStringLiteral("qtbase_%1").arg(code),
                                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt);
    QtTranslator() = qt;
  } else {
    delete qt;
  }
  InUse() = loaded ? code : EnglishCode;
  return loaded;
}

QString LanguageInUse() { return InUse(); }

QLocale NumberLocale() {
  return LanguageInUse() == CzechCode ? QLocale(QLocale::Czech, QLocale::Czechia)
                                      : QLocale(QLocale::English, QLocale::UnitedStates);
}

bool UseChosenLanguage(const ProgramPlaces& places) {
  const SettingsFile settings(places.settingsBesideProgram, places.settingsInUserConfig);
  return UseLanguage(LanguageCode(settings.LoadLanguage().language));
}

}  // namespace quorvane::ui
