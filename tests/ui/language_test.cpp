/*
 * Checks how the program picks and applies its language: the mapping from a choice and a system
 * locale to a language code, the texts of windows built after a language is set, plural counts,
 * the translation of engine messages, a tool window's refusal and the choice kept in the settings
 * file. A language takes hold through UseLanguage or UseChosenLanguage, and only windows made
 * after that call speak it; a window already open keeps the texts it was built with. cleanup puts
 * English back after every test function, so the suites that follow, which expect the source
 * texts, are not affected by the Czech rows.
 */
#include "ui/language.hpp"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "support/controls.hpp"
#include "support/programfolder.hpp"
#include "support/recordingsink.hpp"
#include "ui/commandhistory.hpp"
#include "ui/enginetexts.hpp"
#include "ui/outcome.hpp"
#include "ui/settings.hpp"
#include "ui/tnovamapaform.hpp"
#include "ui/tquorvaneform.hpp"
#include "ui/tverifyform.hpp"

namespace quorvane::test {

using ui::Language;
using ui::TQuorvaneForm;

namespace {

// Menus are found by object name, so the title read is the text the menu was given when the form
// was built.
QString MenuTitle(const TQuorvaneForm& form, const char* name) {
  return Child<QMenu>(form, name)->title();
}

}  // namespace

class LanguageTest : public QObject {
  Q_OBJECT

 private slots:
  // Every test of this program but these runs in English, the windows' source language.
  void cleanup() { QVERIFY(ui::UseLanguage(ui::EnglishCode)); }

  // System follows the locale passed in and falls back to English where no translation exists, as
  // for German or the C locale; an explicit English or Czech choice ignores the locale.
  void choiceGivesTheLanguage_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("code");
    // The enum goes through an int column and is cast back in the test, so each row carries a
    // plain number.
    const auto system = static_cast<int>(Language::System);
    const auto english = static_cast<int>(Language::English);
    const auto czech = static_cast<int>(Language::Czech);
    QTest::newRow("system, Czech") << system << "cs_CZ"
                                   << "cs";
    QTest::newRow("system, English") << system << "en_GB"
                                     << "en";
    // A language without a translation gets the source texts.
    QTest::newRow("system, German") << system << "de_DE"
                                    << "en";
    QTest::newRow("system, C") << system << "C"
                               << "en";
    QTest::newRow("English on a Czech system") << english << "cs_CZ"
                                               << "en";
    QTest::newRow("Czech on an English system") << czech << "en_US"
                                                << "cs";
  }
  void choiceGivesTheLanguage() {
    QFETCH(int, choice);
    QFETCH(QString, system);
    QFETCH(QString, code);
    // The locale is given rather than read from the machine, so the rows hold whatever system the
    // tests run on.
    QCOMPARE(ui::LanguageCode(static_cast<Language>(choice), QLocale(system)), code);
  }

  // The main window and a tool window made after the language is set speak it: a button, the
  // menus, a window title and the file dialogs' titles.
  void windowsSpeakTheLanguageInUse_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("expected");
    // The order matches the list built in the test: the COPY button, the Tools, Help and Language
    // menu titles, the verify window's title and button, then the three file dialog titles in the
    // order their buttons are clicked.
    QTest::newRow("cs") << "cs"
                        << QStringList{"&KOPÍROVAT",
                                       "&Nástroje",
                                       "Nápo&věda",
                                       "&Jazyk",
                                       "Ověření souborů",
                                       "&Ověřit",
                                       "Vyberte zdrojovou mapu",
                                       "Vyberte zdrojový soubor staidx",
                                       "Vyberte zdrojový soubor statiky"};
    QTest::newRow("en") << "en"
                        << QStringList{"&COPY",
                                       "&Tools",
                                       "&Help",
                                       "&Language",
                                       "Verify files",
                                       "&Verify",
                                       "Choose the source map",
                                       "Choose the source staidx file",
                                       "Choose the source statics file"};
  }
  void windowsSpeakTheLanguageInUse() {
    QFETCH(QString, code);
    QFETCH(QStringList, expected);
    // The language is set before the form is built, since only windows made afterwards take it.
    QVERIFY(ui::UseLanguage(code));
    QCOMPARE(ui::LanguageInUse(), code);
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    QStringList titles;
    // The picker only records each dialog's title in click order; the empty path it returns
    // chooses no file.
    form.SetFilePicker([&](QWidget*, const TQuorvaneForm::FileDialogRequest& request) {
      titles << request.title;
      return QString();
    });
    for (const char* button : {"NajitZdrojTL", "ZdrojStaidx", "ZdrojStatics"}) {
      Child<QAbstractButton>(form, button)->click();
    }
    // Made after the language is set and given the main form as parent, so it shows the tool
    // window's texts in the same language.
    ui::TVerifyForm verify(&form, sink);
    const QStringList shown = QStringList{Child<QPushButton>(form, "Kopirovat")->text(),
                                          MenuTitle(form, "Nastroje"),
                                          MenuTitle(form, "Pomoc1"),
                                          MenuTitle(form, "Jazyk"),
                                          verify.windowTitle(),
                                          Child<QPushButton>(verify, "VerifyButton")->text()} +
                              titles;
    QCOMPARE(shown, expected);
  }

  // Counts take the plural form their language gives them and its way of writing numbers.
  void countsTakeTheirPluralForm_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<qlonglong>("count");
    QTest::addColumn<QString>("expected");
    // Czech groups thousands with a no-break space, U+00A0, so 40000 is written "40", the space,
    // "000"; English uses a comma instead.
    const QString nbsp(QChar(0x00A0));
    QTest::newRow("en 0") << "en" << 0LL << "0 cells";
    QTest::newRow("en 1") << "en" << 1LL << "1 cell";
    QTest::newRow("en 2") << "en" << 2LL << "2 cells";
    QTest::newRow("en 40,000") << "en" << 40'000LL << "40,000 cells";
    // Czech takes three forms: 1 gives políčko, 2 to 4 give políčka, and 0, 5 and up, 22 included,
    // give políček.
    QTest::newRow("cs 0") << "cs" << 0LL << "0 políček";
    QTest::newRow("cs 1") << "cs" << 1LL << "1 políčko";
    QTest::newRow("cs 2") << "cs" << 2LL << "2 políčka";
    QTest::newRow("cs 4") << "cs" << 4LL << "4 políčka";
    QTest::newRow("cs 5") << "cs" << 5LL << "5 políček";
    QTest::newRow("cs 22") << "cs" << 22LL << "22 políček";
    QTest::newRow("cs 40 000") << "cs" << 40'000LL << "40" + nbsp + "000 políček";
  }
  void countsTakeTheirPluralForm() {
    QFETCH(QString, code);
    QFETCH(qlonglong, count);
    QFETCH(QString, expected);
    QVERIFY(ui::UseLanguage(code));
    // Cells formats the count under whichever language UseLanguage last set.
    QCOMPARE(ui::Cells(count), expected);
  }

  // The engines' fixed texts in the window's language; texts that carry a file, a count or the
  // system's reason stay as the engine wrote them.
  void engineTextsInTheWindowsLanguage_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("shown");
    QTest::newRow("cs refusal") << "cs"
                                << "You must select Copy mode!"
                                << "Musíte vybrat způsob kopírování!";
    // Only the fixed sentence at the start is translated; the detail after it, which carries a
    // value, stays in the engine's English.
    QTest::newRow("cs refusal with its detail")
        << "cs"
        << "Some coordinates are wrong! Coordinates cannot be negative: X1 is -3."
        << "Některé souřadnice jsou chybné! Coordinates cannot be negative: X1 is -3.";
    QTest::newRow("cs stage") << "cs"
                              << "Copying map ..."
                              << "Kopírování mapy ...";
    QTest::newRow("cs skipped tiles") << "cs"
                                      << "Skiped Tiles: 12"
                                      << "Přeskočené dlaždice: 12";
    // A text with numbers in it is not translated, even in Czech.
    QTest::newRow("cs counter") << "cs"
                                << "Copying statics (8/16)-(8/24)"
                                << "Copying statics (8/16)-(8/24)";
    QTest::newRow("cs file error") << "cs"
                                   << "Error detected :\r\nRead map File : /m/map0.mul"
                                   << "Error detected :\r\nRead map File : /m/map0.mul";
    // A fixed text that runs on into another word is another text.
    QTest::newRow("cs no sentence end") << "cs"
                                        << "Done deal"
                                        << "Done deal";
    QTest::newRow("en refusal") << "en"
                                << "You must select Copy mode!"
                                << "You must select Copy mode!";
    // English corrects the engine's spelling, so the text shown can differ from the engine's own
    // even in the source language.
    QTest::newRow("en skipped tiles") << "en"
                                      << "Skiped Tiles: 12"
                                      << "Skipped Tiles: 12";
  }
  void engineTextsInTheWindowsLanguage() {
    QFETCH(QString, code);
    QFETCH(QString, engine);
    QFETCH(QString, shown);
    QVERIFY(ui::UseLanguage(code));
    QCOMPARE(ui::EngineText(engine.toStdString()), shown);
  }

  // A tool window's refusal reaches the user in Czech, in its message and its information line.
  void toolWindowRefusesInCzech() {
    QVERIFY(ui::UseLanguage(ui::CzechCode));
    RecordingSink sink;
    ui::CommandHistory commands;
    // Built without a parent and with a history of its own.
    ui::TNovaMapaForm form(nullptr, sink, commands);
    Child<QComboBox>(form, "MapaVyber")->setCurrentIndex(5);
    // 200 lies outside the range from -128 to 127 that the refusal names, so Vytvorit refuses.
    Child<QLineEdit>(form, "Vyska")->setText(QStringLiteral("200"));
    Child<QCheckBox>(form, "CheckBox1")->setChecked(true);
    Child<QPushButton>(form, "Vytvorit")->click();
    const QString refusal = QStringLiteral("Výška Z musí být mezi -128 a 127!");
    // The same refusal goes to the sink as a message and into the Information label.
    QCOMPARE(sink.Shown(), QStringList{"message: " + refusal});
    QCOMPARE(Child<QLabel>(form, "Information")->text(), refusal);
  }

  // Help -> Language keeps the choice in the settings file and says when it takes effect; the
  // next start speaks it and shows it chosen.
  void languageChosenInTheMenuHoldsAtTheNextStart() {
    ProgramFolder folder;
    RecordingSink sink;
    {
      TQuorvaneForm form(folder.Places(), sink);
      // With no language stored yet, the system choice is the checked one.
      QVERIFY(Child<QAction>(form, "JazykSystem")->isChecked());
      // Triggering Czech stores the choice at once and tells the user it applies from the next
      // start.
      Child<QAction>(form, "JazykCesky")->trigger();
      QCOMPARE(sink.Shown(),
               QStringList{"message: The chosen language is used from the next start of the "
                           "program."});
      // The window already open keeps its language.
      QCOMPARE(Child<QPushButton>(form, "Kopirovat")->text(), QStringLiteral("&COPY"));
    }
    // Reads the stored file after the first form is gone, at the end of its block, as the next
    // start would.
    const ui::SettingsFile settings(folder.Places().settingsBesideProgram,
                                    folder.Places().settingsInUserConfig);
    QCOMPARE(settings.LoadLanguage().language, Language::Czech);

    // Applies the stored choice before the next form is built, which is the order a start needs.
    QVERIFY(ui::UseChosenLanguage(folder.Places()));
    TQuorvaneForm next(folder.Places(), sink);
    QCOMPARE(Child<QPushButton>(next, "Kopirovat")->text(), QStringLiteral("&KOPÍROVAT"));
    QVERIFY(Child<QAction>(next, "JazykCesky")->isChecked());
    QVERIFY(!Child<QAction>(next, "JazykSystem")->isChecked());

    // English again, chosen as such.
    Child<QAction>(next, "JazykAnglicky")->trigger();
    // Choosing English stores English itself, not the system choice.
    QCOMPARE(settings.LoadLanguage().language, Language::English);
    QVERIFY(ui::UseChosenLanguage(folder.Places()));
    QCOMPARE(ui::LanguageInUse(), ui::EnglishCode);
  }

  // What a settings file holds that this program does not know follows the system.
  void unknownStoredLanguageFollowsTheSystem() {
    ProgramFolder folder;
    // A settings file in the program folder holds a language code the program does not know;
    // LoadLanguage turns it into the system choice.
    folder.Write(QStringLiteral("quorvane.ini"), "[Language]\nLanguage=klingon\n");
    const ui::SettingsFile settings(folder.Places().settingsBesideProgram,
                                    folder.Places().settingsInUserConfig);
    QCOMPARE(settings.LoadLanguage().language, Language::System);
  }
};

}  // namespace quorvane::test

// Called from main; returns the result of qExec, which is nonzero when any test failed.
int RunLanguageTests(int argc, char** argv) {
  quorvane::test::LanguageTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "language_test.moc"
