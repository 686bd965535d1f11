/*
 * Checks where the program's folders and settings files are found and how SettingsFile reads and
 * writes them. DefaultProgramPlaces, PlacesOfProgram, DocumentPath and DefinitionsPath are checked
 * against real folders. Each test makes a fresh ProgramFolder, writes the ini text it needs and
 * builds a SettingsFile from the two places the folder gives. It then compares what Load, LoadWork
 * or Save produce, and what ends up on disk. The file beside the program is read before the user's
 * config file and is written first, with the user's place as the fallback for both. Saving keeps
 * the comments, sections and keys it does not own.
 */
#include "ui/settings.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "support/programfolder.hpp"

namespace quorvane::test {

using ui::DefaultProgramPlaces;
using ui::PathSettings;
using ui::PlacesOfProgram;
using ui::ProgramPlaces;
using ui::SettingsFile;
using ui::WorkSettings;

// Each private slot is one test case, run in declaration order by QTest::qExec from
// RunSettingsTests; no state is shared between slots, each builds its own folder.
class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
  // Nothing is faked here: the places must come from the running test binary, so the
  // beside-the-program name is the executable's full path plus ".ini". The user's name is the
  // executable's file name under a Quorvane folder.
  void placesOfTheRunningProgram() {
    const ProgramPlaces places = DefaultProgramPlaces();
    QCOMPARE(places.programFolder, QCoreApplication::applicationDirPath());
    QCOMPARE(places.settingsBesideProgram,
             QCoreApplication::applicationFilePath() + QStringLiteral(".ini"));
    QVERIFY(
        places.settingsInUserConfig.endsWith(QStringLiteral("/Quorvane/quorvane_ui_tests.ini")));
  }

  // Installed under a prefix, the documents are in the shared data folder and the settings
  // fall back to the user's configuration folder.
  void placesOfAnInstalledProgram() {
    ProgramFolder folder;
    // Only usr/bin exists at first, so no shared data folder is found: documentFolder stays empty
    // and DocumentPath falls back to the program's own folder.
    QDir().mkpath(folder.File("usr/bin"));
    const QString config = folder.File("home/.config/Quorvane");
    ProgramPlaces places = PlacesOfProgram(folder.File("usr/bin/quorvane"), config);
    QCOMPARE(places.programFolder, folder.File("usr/bin"));
    QCOMPARE(places.settingsBesideProgram, folder.File("usr/bin/quorvane.ini"));
    QCOMPARE(places.settingsInUserConfig, config + "/quorvane.ini");
    QCOMPARE(places.documentFolder, QString());
    QCOMPARE(DocumentPath(places, "README.md"), folder.File("usr/bin/README.md"));

    // The share folder is made only after the first call, so the same arguments giving a different
    // documentFolder show that PlacesOfProgram looks at the disk on each call.
    QDir().mkpath(folder.File("usr/share/quorvane"));
    places = PlacesOfProgram(folder.File("usr/bin/quorvane"), config);
    QCOMPARE(places.documentFolder, folder.File("usr/share/quorvane"));
    QCOMPARE(DocumentPath(places, "changelog.txt"),
             folder.File("usr/share/quorvane/changelog.txt"));
    // An empty config folder must give an empty user settings path, not "/quorvane.ini" at the
    // root.
    QCOMPARE(PlacesOfProgram(folder.File("usr/bin/quorvane"), QString()).settingsInUserConfig,
             QString());
  }

  // The order traced below: neither file exists, so the path beside the program is chosen; only
  // the user's exists, so it is chosen; both exist, so the one beside wins; with no user place and
  // nothing beside, the beside path is chosen again.
  void definitionsBesideTheProgramOrTheUsersOwn() {
    ProgramFolder folder;
    const ProgramPlaces places = folder.Places();
    const QString beside = folder.File("definitions.ini");
    const QString user = folder.File("config/Quorvane/definitions.ini");
    // Comparing before any file is written shows the chosen path need not exist.
    QCOMPARE(DefinitionsPath(places), beside);  // neither: where the program looks first
    folder.Write("config/Quorvane/definitions.ini", "[Mine]\n");
    QCOMPARE(DefinitionsPath(places), user);
    folder.Write("definitions.ini", "[Shipped]\n");
    QCOMPARE(DefinitionsPath(places), beside);
    // A copy of the places with the user place cleared checks the case where the user's config
    // folder is unknown.
    ProgramPlaces noUser = places;
    noUser.settingsInUserConfig.clear();
    QFile::remove(beside);
    QCOMPARE(DefinitionsPath(noUser), beside);
  }

  // With no file at either place Load returns a default-constructed PathSettings; the two field
  // checks pin what those defaults are, so a changed default fails here.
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
    // The section is written in lower case while the program writes "[Cesty]"; CilMapa is still
    // read, so the section name is matched without regard to case.
    folder.Write("quorvane.ini", "[cesty]\nCilMapa=/maps/map2.mul\n");
    const ProgramPlaces places = folder.Places();
    const PathSettings paths =
        SettingsFile(places.settingsBesideProgram, places.settingsInUserConfig).Load();
    QCOMPARE(paths.cilMapa, QStringLiteral("/maps/map2.mul"));
    // Keys absent from the file keep their defaults one by one rather than emptying the whole
    // struct.
    QCOMPARE(paths.zdrojMapa, QStringLiteral("map"));
    QCOMPARE(paths.zdrojStaidx, QStringLiteral("staidx"));
  }

  // Every kind of value that might be mangled on the way out must come back from Load unchanged,
  // and everything else in the file must survive the rewrite.
  void roundTripKeepsOtherContent() {
    ProgramFolder folder;
    folder.Write("quorvane.ini",
                 "; kept by hand\n[Other]\nkey=value\n\n[Cesty]\nZdrojMapa=old\nExtra=stays\n");
    const ProgramPlaces places = folder.Places();
    const SettingsFile file(places.settingsBesideProgram, places.settingsInUserConfig);

    PathSettings paths;
    paths.zdrojMapa = QStringLiteral("/data/uo/map0.mul");
    paths.cilMapa = QString();  // an empty field is written as it is
    // Blanks at both ends, embedded quotes and a non-ASCII folder name must each come back exactly
    // from Load.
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
    // The beside-the-program place could be written, so the user's config place is left untouched.
    QVERIFY(!QFileInfo::exists(places.settingsInUserConfig));
  }

  // Saving defaults into a new file; each key is searched from the file's start and must lie after
  // "[Cesty]" and after the key before it, which fixes the order of all six.
  void newFileHoldsTheKeysInWriteOrder() {
    ProgramFolder folder;
    const ProgramPlaces places = folder.Places();
    QVERIFY(SettingsFile(places.settingsBesideProgram, places.settingsInUserConfig)
                .Save(PathSettings()));
    const QByteArray text = folder.Read("quorvane.ini");
    const QList<QByteArray> keys = {"ZdrojMapa", "ZdrojStaidx", "ZdrojStatics",
                                    "CilMapa",   "CilStaidx",   "CilStatics"};
    // indexOf returns -1 when the header is absent, and the next check stops the test there.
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
    // A plain file named "install" stands where the program folder should be, so
    // install/quorvane.ini cannot be created.
    folder.Write("install", "not a folder");
    ProgramPlaces places = folder.Places();
    places.settingsBesideProgram = folder.File("install/quorvane.ini");
    const SettingsFile file(places.settingsBesideProgram, places.settingsInUserConfig);

    PathSettings paths;
    paths.zdrojMapa = QStringLiteral("/maps/map4.mul");
    // Save still reports success because it wrote to the user's config place instead.
    QVERIFY(file.Save(paths));
    QVERIFY(QFileInfo(places.settingsInUserConfig).isFile());
    // Load finds nothing beside the program and reads the user's file back.
    QCOMPARE(file.Load(), paths);
  }

  void fileBesideProgramWinsOverUserConfig() {
    ProgramFolder folder;
    // Both places hold a file with different ZdrojMapa values, so the result shows which one Load
    // prefers.
    folder.Write("quorvane.ini", "[Cesty]\nZdrojMapa=beside\n");
    folder.Write("config/Quorvane/quorvane.ini", "[Cesty]\nZdrojMapa=user\n");
    const ProgramPlaces places = folder.Places();
    const SettingsFile file(places.settingsBesideProgram, places.settingsInUserConfig);
    QCOMPARE(file.Load().zdrojMapa, QStringLiteral("beside"));

    // Once the file beside the program is gone, the same SettingsFile object reads the user's
    // file: Load looks again on each call.
    QFile::remove(places.settingsBesideProgram);
    QCOMPARE(file.Load().zdrojMapa, QStringLiteral("user"));
  }

  // A file of an older version has "Cesty" alone: it loads as before, the work starts from the
  // window's defaults, and saving adds a section of its own while "Cesty" keeps its six keys.
  void workRoundTripNextToAnOldFormatFile() {
    ProgramFolder folder;
    const QByteArray old =
        "[Cesty]\nZdrojMapa=/uo/map2.mul\nZdrojStaidx=/uo/staidx2.mul\n"
        "ZdrojStatics=/uo/statics2.mul\nCilMapa=/uo/map4.mul\nCilStaidx=/uo/staidx4.mul\n"
        "CilStatics=/uo/statics4.mul\n\n[Mine]\nkeep=1\n";
    folder.Write("quorvane.ini", old);
    const ProgramPlaces places = folder.Places();
    const SettingsFile file(places.settingsBesideProgram, places.settingsInUserConfig);
    const PathSettings paths = file.Load();
    QCOMPARE(paths.cilMapa, QStringLiteral("/uo/map4.mul"));
    // A file with no work section loads as a default-constructed WorkSettings.
    QCOMPARE(file.LoadWork(), WorkSettings());

    WorkSettings work;
    work.zax = QStringLiteral("100");
    work.zay = QStringLiteral("8");
    work.zbx = QStringLiteral("1500");
    work.zby = QStringLiteral("9999");
    work.cax = QStringLiteral("2000");
    work.cay = QStringLiteral("16");
    work.caz1 = QStringLiteral("-12");
    work.caz2 = QStringLiteral("5");
    work.scMapY = QStringLiteral("512");
    // Blanks around a number must survive as written.
    work.dcMapY = QStringLiteral(" 64 ");
    work.copyMode = 2;
    work.skipList = QStringLiteral("Rocks and trees");
    work.copyStatics = true;
    work.copyMap = false;
    work.wholeFile = false;
    work.staticsByCell = true;
    work.keepDestStatics = true;
    work.staticsFollowLand = false;
    // The two-argument Save writes the paths and the work together; both must read back equal.
    QVERIFY(file.Save(paths, work));
    QCOMPARE(file.LoadWork(), work);
    QCOMPARE(file.Load(), paths);

    // "Cesty" is still the six keys with the older version's values, and nothing else.
    const QByteArray text = folder.Read("quorvane.ini");
    // The Cesty section is cut out from its header to the next line that starts a section.
    const qsizetype cesty = text.indexOf("[Cesty]\n");
    const qsizetype next = text.indexOf("\n[", cesty);
    QStringList keys;
    // The header line is dropped and blank lines are skipped; spaces around '=' are trimmed so the
    // writer's spacing does not matter, only names, values and order.
    for (const QByteArray& line : text.mid(cesty, next - cesty).split('\n').mid(1)) {
      if (line.trimmed().isEmpty()) continue;
      const QList<QByteArray> parts = line.split('=');
      keys << QString::fromUtf8(parts[0].trimmed() + "=" + parts[1].trimmed());
    }
    QCOMPARE(keys, QStringList({"ZdrojMapa=/uo/map2.mul", "ZdrojStaidx=/uo/staidx2.mul",
                                "ZdrojStatics=/uo/statics2.mul", "CilMapa=/uo/map4.mul",
                                "CilStaidx=/uo/staidx4.mul", "CilStatics=/uo/statics4.mul"}));
    QVERIFY(text.contains("[Mine]"));
    QVERIFY(text.contains("keep"));
    // The work is written under a section of its own named Kopirovani.
    QVERIFY(text.contains("[Kopirovani]"));
  }

  // What a control could not hold falls back to that control's default.
  void workKeysTheControlsCannotShow_data() {
    // Each row is one ini line, the WorkSettings field it feeds and the text that field must hold
    // after LoadWork.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // The ini line itself names the row, so a failure shows the line at once.
    const auto row = [](const char* line, const char* field, const char* expected) {
      QTest::newRow(line) << QByteArray(line) << QString::fromLatin1(field)
                          << QString::fromLatin1(expected);
    };
    // A number the field could hold passes; letters, more than four characters, a minus in ZAY or
    // an empty value each give "0" rather than a filtered part.
    row("ZAX=17", "zax", "17");
    row("ZAX=abc", "zax", "0");
    row("ZAX=12345", "zax", "0");
    row("ZAY=-5", "zay", "0");
    row("CAX=", "cax", "0");
    // The altitude fields take a minus anywhere but refuse a plus, and SCMapY keeps "$200" as it
    // is.
    row("CAZ1=-5", "caz1", "-5");
    row("CAZ2=1-2", "caz2", "1-2");
    row("CAZ2=+3", "caz2", "0");
    row("SCMapY=$200", "scMapY", "$200");
    // TypKopirovani accepts 2; 3 or a non-number gives -1.
    row("TypKopirovani=2", "copyMode", "2");
    row("TypKopirovani=3", "copyMode", "-1");
    row("TypKopirovani=x", "copyMode", "-1");
    // For the ticks only "1" and "0" are read; any other text gives the control's default, which
    // is unticked for CheckBox1 and ticked for CheckBox3 and StatikaSTerenem.
    row("CheckBox1=1", "copyStatics", "true");
    row("CheckBox1=yes", "copyStatics", "false");
    row("CheckBox3=0", "wholeFile", "false");
    row("CheckBox3=", "wholeFile", "true");
    row("PreskocitID=", "skipList", "");
    // ZpusobStatiky is true only for "1"; "2" gives false like the default.
    row("ZpusobStatiky=1", "staticsByCell", "true");
    row("ZpusobStatiky=2", "staticsByCell", "false");
    row("PonechatStatiku=1", "keepDestStatics", "true");
    row("StatikaSTerenem=0", "staticsFollowLand", "false");
    row("StatikaSTerenem=no", "staticsFollowLand", "true");
  }

  void workKeysTheControlsCannotShow() {
    QFETCH(QByteArray, line);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    ProgramFolder folder;
    // The file holds only a Kopirovani section with the row's one line, so every other field keeps
    // its default.
    folder.Write("quorvane.ini", "[Kopirovani]\n" + line + "\n");
    const ProgramPlaces places = folder.Places();
    const WorkSettings work =
        SettingsFile(places.settingsBesideProgram, places.settingsInUserConfig).LoadWork();
    // Flags are compared as the words "true" and "false", and copyMode through QString::number, so
    // that one string column serves all fields.
    const auto flag = [](bool b) { return QString::fromLatin1(b ? "true" : "false"); };
    // Maps each field name a row may use to that field's text.
    const std::pair<const char*, QString> values[] = {
        {"zax", work.zax},
        {"zay", work.zay},
        {"cax", work.cax},
        {"caz1", work.caz1},
        {"caz2", work.caz2},
        {"scMapY", work.scMapY},
        {"copyMode", QString::number(work.copyMode)},
        {"copyStatics", flag(work.copyStatics)},
        {"wholeFile", flag(work.wholeFile)},
        {"skipList", work.skipList},
        {"staticsByCell", flag(work.staticsByCell)},
        {"keepDestStatics", flag(work.keepDestStatics)},
        {"staticsFollowLand", flag(work.staticsFollowLand)}};
    bool compared = false;
    for (const auto& [name, value] : values) {
      if (field != QLatin1String(name)) continue;
      // QCOMPARE returns from the slot on failure, so compared is set only when the value matched.
      QCOMPARE(value, expected);
      compared = true;
    }
    // A row naming a field the list above lacks would pass without a look.
    QVERIFY2(compared, qPrintable(field));
  }

  void neitherPlaceWritable() {
    // Both the program folder and the home folder are plain files, so neither settings file can be
    // created and Save must report false.
    ProgramFolder folder;
    folder.Write("install", "not a folder");
    folder.Write("home", "not a folder either");
    const SettingsFile file(folder.File("install/quorvane.ini"),
                            folder.File("home/Quorvane/quorvane.ini"));
    QVERIFY(!file.Save(PathSettings()));
  }
};

}  // namespace quorvane::test

// Runs every slot of SettingsTest with the given command-line arguments; QTest::qExec returns zero
// only when all of them passed.
int RunSettingsTests(int argc, char** argv) {
  quorvane::test::SettingsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "settings_test.moc"
