#include "ui/settings.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

#include "support/programfolder.hpp"

namespace quorvane::test {

using ui::DefaultProgramPlaces;
using ui::PathSettings;
using ui::ProgramPlaces;
using ui::SettingsFile;

class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void placesOfTheRunningProgram() {
    const ProgramPlaces places = DefaultProgramPlaces();
    QCOMPARE(places.programFolder, QCoreApplication::applicationDirPath());
    QCOMPARE(places.settingsBesideProgram,
             QCoreApplication::applicationFilePath() + QStringLiteral(".ini"));
    QVERIFY(
        places.settingsInUserConfig.endsWith(QStringLiteral("/Quorvane/quorvane_ui_tests.ini")));
  }

  void missingFileGivesDefaults() {
    ProgramFolder folder;
    const ProgramPlaces places = folder.Places();
    const PathSettings paths =
        SettingsFile(places.settingsBesideProgram, places.settingsInUserConfig).Load();
    QCOMPARE(paths, PathSettings());
    QCOMPARE(paths.zdrojMapa, QStringLiteral("map"));
    QCOMPARE(paths.cilStatics, QStringLiteral("statics"));
  }

  void missingKeysGiveTheirDefaults() {
    ProgramFolder folder;
    folder.Write("quorvane.ini", "[cesty]\nCilMapa=/maps/map2.mul\n");
    const ProgramPlaces places = folder.Places();
    const PathSettings paths =
        SettingsFile(places.settingsBesideProgram, places.settingsInUserConfig).Load();
    QCOMPARE(paths.cilMapa, QStringLiteral("/maps/map2.mul"));
    QCOMPARE(paths.zdrojMapa, QStringLiteral("map"));
    QCOMPARE(paths.zdrojStaidx, QStringLiteral("staidx"));
  }

  void roundTripKeepsOtherContent() {
    ProgramFolder folder;
    folder.Write("quorvane.ini",
                 "; kept by hand\n[Other]\nkey=value\n\n[Cesty]\nZdrojMapa=old\nExtra=stays\n");
    const ProgramPlaces places = folder.Places();
    const SettingsFile file(places.settingsBesideProgram, places.settingsInUserConfig);

    PathSettings paths;
    paths.zdrojMapa = QStringLiteral("/data/uo/map0.mul");
    paths.cilMapa = QString();  // an empty field is written as it is
    paths.zdrojStaidx = QStringLiteral("  leading and trailing blanks  ");
    paths.zdrojStatics = QStringLiteral("\"quoted\"");
    paths.cilStaidx = QStringLiteral("/data/mapy česky/staidx0.mul");
    paths.cilStatics = QStringLiteral("relative/statics0.mul");
    QVERIFY(file.Save(paths));
    QCOMPARE(file.Load(), paths);

    const QByteArray text = folder.Read("quorvane.ini");
    QVERIFY(text.contains("; kept by hand"));
    QVERIFY(text.contains("[Other]"));
    QVERIFY(text.contains("key"));
    QVERIFY(text.contains("Extra"));
    QVERIFY(!QFileInfo::exists(places.settingsInUserConfig));
  }

  void newFileHoldsTheKeysInWriteOrder() {
    ProgramFolder folder;
    const ProgramPlaces places = folder.Places();
    QVERIFY(SettingsFile(places.settingsBesideProgram, places.settingsInUserConfig)
                .Save(PathSettings()));
    const QByteArray text = folder.Read("quorvane.ini");
    const QList<QByteArray> keys = {"ZdrojMapa", "ZdrojStaidx", "ZdrojStatics",
                                    "CilMapa",   "CilStaidx",   "CilStatics"};
    qsizetype last = text.indexOf("[Cesty]");
    QVERIFY(last >= 0);
    for (const QByteArray& key : keys) {
      const qsizetype at = text.indexOf(key);
      QVERIFY2(at > last, key.constData());
      last = at;
    }
  }

  // The program's folder cannot be written (here: its "folder" is a plain file).
  void unwritableProgramFolderFallsBackToUserConfig() {
    ProgramFolder folder;
    folder.Write("install", "not a folder");
    ProgramPlaces places = folder.Places();
    places.settingsBesideProgram = folder.File("install/quorvane.ini");
    const SettingsFile file(places.settingsBesideProgram, places.settingsInUserConfig);

    PathSettings paths;
    paths.zdrojMapa = QStringLiteral("/maps/map4.mul");
    QVERIFY(file.Save(paths));
    QVERIFY(QFileInfo(places.settingsInUserConfig).isFile());
    QCOMPARE(file.Load(), paths);
  }

  void fileBesideProgramWinsOverUserConfig() {
    ProgramFolder folder;
    folder.Write("quorvane.ini", "[Cesty]\nZdrojMapa=beside\n");
    folder.Write("config/Quorvane/quorvane.ini", "[Cesty]\nZdrojMapa=user\n");
    const ProgramPlaces places = folder.Places();
    const SettingsFile file(places.settingsBesideProgram, places.settingsInUserConfig);
    QCOMPARE(file.Load().zdrojMapa, QStringLiteral("beside"));

    QFile::remove(places.settingsBesideProgram);
    QCOMPARE(file.Load().zdrojMapa, QStringLiteral("user"));
  }

  void neitherPlaceWritable() {
    ProgramFolder folder;
    folder.Write("install", "not a folder");
    folder.Write("home", "not a folder either");
    const SettingsFile file(folder.File("install/quorvane.ini"),
                            folder.File("home/Quorvane/quorvane.ini"));
    QVERIFY(!file.Save(PathSettings()));
  }
};

}  // namespace quorvane::test

int RunSettingsTests(int argc, char** argv) {
  quorvane::test::SettingsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "settings_test.moc"
