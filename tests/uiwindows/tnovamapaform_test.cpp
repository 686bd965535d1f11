/*
 * Qt Test cases for the empty map and statics window: its controls at start, the key filters of
 * the altitude and tile fields, refusals, the folder chooser, the question before replacing files,
 * and the files it writes. Each case builds a window with a RecordingSink that takes message boxes
 * and questions, and usually a ScriptedChooser that answers folder dialogs. The cases show an
 * order of steps on Create: the fields are checked, then a folder is asked for, then existing
 * files may be questioned, then files are written with Create disabled. Data-driven cases use the
 * _data slots, with Setup registered as a metatype.
 */
#include "ui/tnovamapaform.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "support/controls.hpp"
#include "support/fixtures.hpp"
#include "support/recordingsink.hpp"
#include "support/scriptedchooser.hpp"
#include "support/uncut.hpp"
#include "support/uopfixtures.hpp"
#include "tools/emptymap.hpp"
#include "ui/commandhistory.hpp"

namespace quorvane::test {

using ui::TNovaMapaForm;

// The window as a test sets it up: a size, the two fields and the three boxes.
struct Setup {
  // Item 5 is "(map4) 1448x1448 - Tokuno", so a default Setup makes map4 files, with the map box
  // ticked and the statics box not.
  int item = 5;
  QString altitude = QStringLiteral("0");
  QString tile = QStringLiteral("0");
  bool map = true;
  bool statics = false;
  bool inMemory = true;
};

}  // namespace quorvane::test

Q_DECLARE_METATYPE(quorvane::test::Setup)

namespace quorvane::test {
namespace {

// Sets every control a Setup covers; the Create as UOP box is not in Setup, so cases that need it
// tick it themselves.
void Fill(QWidget& form, const Setup& setup) {
  Child<QComboBox>(form, "MapaVyber")->setCurrentIndex(setup.item);
  Child<QLineEdit>(form, "Vyska")->setText(setup.altitude);
  Child<QLineEdit>(form, "Podklad")->setText(setup.tile);
  Child<QCheckBox>(form, "CheckBox1")->setChecked(setup.map);
  Child<QCheckBox>(form, "CheckBox2")->setChecked(setup.statics);
  Child<QCheckBox>(form, "CheckBox3")->setChecked(setup.inMemory);
}

void PressCreate(QWidget& form) {
  QTest::mouseClick(Child<QPushButton>(form, "Vytvorit"), Qt::LeftButton);
}

// Names are sorted so that comparisons do not depend on the order in which the directory lists
// them.
QStringList FilesIn(const TempDir& dir) {
  QStringList names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names << QString::fromStdString(entry.path().filename().string());
  }
  names.sort();
  return names;
}

QString Folder(const TempDir& dir) { return QString::fromStdString(dir.Path().string()); }

// A shown window over a fresh folder, its message boxes and dialogs taken by the test.
struct Scene {
  TempDir dir;
  RecordingSink sink;
  ScriptedChooser chooser;
  QWidget owner;
  ui::CommandHistory commands;
  TNovaMapaForm form{&owner, sink, commands};

  // Shown at once, so that the isVisible checks in the cases mean something.
  Scene() { form.show(); }
};

}  // namespace

class TNovaMapaFormTest : public QObject {
  Q_OBJECT

 private slots:
  void windowAndControlsAtStart() {
    QWidget owner;
    RecordingSink sink;
    ui::CommandHistory commands;
    TNovaMapaForm form(&owner, sink, commands);
    QCOMPARE(form.windowTitle(), QStringLiteral("Quorvane - Empty map/Statics"));
    auto* sizes = Child<QComboBox>(form, "MapaVyber");
    // Seven sizes; items 0 and 1 are map0 variants and map1, items 5 and 6 are map4 and map5, and
    // the others are not checked here.
    QCOMPARE(sizes->count(), 7);
    QCOMPARE(sizes->itemText(0), QStringLiteral("(map0) 7168x4096 - Mondain's Legacy"));
    QCOMPARE(sizes->itemText(1),
             QStringLiteral("(map1) 7168x4096 - Mondain's Legacy (Patch 6.0.x.x)"));
    QCOMPARE(sizes->itemText(5), QStringLiteral("(map4) 1448x1448 - Tokuno"));
    QCOMPARE(sizes->itemText(6), QStringLiteral("(map5) 1280x4096 - Ter Mur"));
    QCOMPARE(Child<QCheckBox>(form, "CheckBoxUop")->text(), QStringLiteral("Create as UOP"));
    QVERIFY(!Child<QCheckBox>(form, "CheckBoxUop")->isChecked());
    // No size is chosen at start (index -1), and the list is editable; the refusals below rely on
    // this start to test a missing size.
    QCOMPARE(sizes->currentIndex(), -1);
    QVERIFY(sizes->isEditable());
    // The tile takes "0xFFFF" whole, the altitude "-0x80".
    const std::pair<const char*, int> numbers[] = {{"Vyska", 5}, {"Podklad", 6}};
    for (const auto& [name, length] : numbers) {
      QCOMPARE(Child<QLineEdit>(form, name)->text(), QStringLiteral("0"));
      QCOMPARE(Child<QLineEdit>(form, name)->maxLength(), length);
    }
    const QLineEdit* tile = Child<QLineEdit>(form, "Podklad");
    // The tile field must be wide enough to show its six-character maximum whole.
    QVERIFY(tile->minimumWidth() > tile->fontMetrics().horizontalAdvance(QStringLiteral("0xFFFF")));
    QCOMPARE(Child<QLabel>(form, "VelikostText")->text(), QStringLiteral("Select map size :"));
    QCOMPARE(Child<QLabel>(form, "CAZ1Text")->text(), QStringLiteral("Altitude (Z) :"));
    QCOMPARE(Child<QLabel>(form, "Label1")->text(), QStringLiteral("Tile ID :"));
    QCOMPARE(Child<QCheckBox>(form, "CheckBox1")->text(), QStringLiteral("&Map"));
    QCOMPARE(Child<QCheckBox>(form, "CheckBox2")->text(), QStringLiteral("&Statics"));
    QCOMPARE(Child<QCheckBox>(form, "CheckBox3")->text(), QStringLiteral("Create &in memory"));
    QVERIFY(!Child<QCheckBox>(form, "CheckBox1")->isChecked());
    QVERIFY(!Child<QCheckBox>(form, "CheckBox2")->isChecked());
    QVERIFY(Child<QCheckBox>(form, "CheckBox3")->isChecked());
    QCOMPARE(Child<QPushButton>(form, "Vytvorit")->text(), QStringLiteral("&Create"));
    QVERIFY(Child<QPushButton>(form, "Vytvorit")->isEnabled());
    QCOMPARE(Child<QLabel>(form, "Information")->text(), QStringLiteral("Information :"));
    // An empty bar beside a percentage that says so.
    QCOMPARE(Child<QLabel>(form, "Dokonceno")->text(), QStringLiteral("0 %"));
    QCOMPARE(Child<QProgressBar>(form, "ProgressBar")->value(), 0);

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Once laid out on screen, no control may have its text cut off.
    QCOMPARE(CutTexts(&form).join(", "), QString());
    // Equal minimum and maximum sizes keep the window from being resized.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    // The longest list item shows whole in the closed list.
    QVERIFY(sizes->width() >= sizes->fontMetrics().horizontalAdvance(sizes->itemText(1)));
    SaveGrab(&form, QStringLiteral("tnovamapaform.png"));

    // Walks the focus chain from the size list and records the next eight controls that take Tab
    // focus, are visible and are named, which gives the Tab order.
    QStringList order;
    QWidget* focus = sizes;
    for (int i = 0; i < 8; ++i) {
      order << focus->objectName();
      focus = focus->nextInFocusChain();
      // Inner parts of a control (the list's own edit line) carry no name.
      while (!(focus->focusPolicy() & Qt::TabFocus) || !focus->isVisible() ||
             focus->objectName().isEmpty()) {
        focus = focus->nextInFocusChain();
      }
    }
    QCOMPARE(order, (QStringList{"MapaVyber", "Vyska", "Podklad", "CheckBox1", "CheckBox2",
                                 "CheckBox3", "CheckBoxUop", "Vytvorit"}));
  }

  // Both fields take every form the integer rule reads, hexadecimal too: a tile is named in
  // hexadecimal by the preview, and an altitude typed as "$7F" was once cut to "7F" by the key
  // filter and then refused. Characters the rule never reads are dropped as they are typed.
  void keyFiltersLetThroughWhatTheFieldReads_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    struct Row {
      const char* what;
      const char* typed;
      const char* shown;
    };
    const Row rows[] = {
        {"digits", "0127", "0127"},
        {"minus anywhere", "1-2-", "1-2-"},
        {"plus", "+12", "+12"},
        {"dollar", "$7F", "$7F"},
        {"0x", "0x10", "0x10"},
        {"x alone", "x3a", "x3a"},
        {"letters past f, blanks and dots", "g1 h.2z", "12"},
    };
    // Each of the seven rows is added for both fields and named "field what", so both filters are
    // held to the same rules.
    for (const char* field : {"Vyska", "Podklad"}) {
      for (const Row& row : rows) {
        QTest::addRow("%s %s", field, row.what) << QString(field) << row.typed << row.shown;
      }
    }
    // Five characters is the altitude's maxLength, so the trailing 1 of "-0x801" is not taken.
    QTest::newRow("Vyska the lowest altitude in hexadecimal, five characters") << "Vyska"
                                                                               << "-0x801"
                                                                               << "-0x80";
    QTest::newRow("Podklad dollar, the highest tile") << "Podklad"
                                                      << "$FFFF"
                                                      << "$FFFF";
    // The tile field stops at six characters, and the case of the X and the digits is kept as
    // typed.
    QTest::newRow("Podklad 0X, six characters") << "Podklad"
                                                << "0XffFF1"
                                                << "0XffFF";
  }

  void keyFiltersLetThroughWhatTheFieldReads() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QWidget owner;
    RecordingSink sink;
    ui::CommandHistory commands;
    TNovaMapaForm form(&owner, sink, commands);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* edit = Child<QLineEdit>(form, qPrintable(field));
    // Cleared first, because both fields start as "0".
    edit->clear();
    edit->setFocus();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), shown);
    // Backspace is let through; a pasted text is not filtered (the parse refuses it later).
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), shown.chopped(1));
    edit->clear();
    edit->insert(QStringLiteral("ab"));
    QCOMPARE(edit->text(), QStringLiteral("ab"));
  }

  // A field that is refused is refused before a folder is asked for; the statics alone take no
  // altitude or tile.
  void refusals_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("asksFolder");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("information");

    // Index -1 is the same as no item chosen, as at start.
    Setup noItem;
    noItem.item = -1;
    noItem.statics = true;
    QTest::addRow("no size chosen")
        << noItem << false << QStringList{"message: " + Q(quorvane::NoMapSizeMessage)}
        << QStringList{} << Q(quorvane::NoMapSizeMessage);

    Setup neither;
    neither.map = false;
    // With neither box ticked, the fields pass and a folder is still asked for, and the run ends
    // as "Done." without any file.
    QTest::addRow("neither box ticked")
        << neither << true << QStringList{} << QStringList{}
        << "Done. Nothing was created: neither \"Map\" nor \"Statics\" is ticked";

    // A refusal writes nothing at all and is no "Done."; the information line keeps it.
    Setup both;
    both.altitude = "200";
    both.tile = "-1";
    // Altitude 200 and tile -1 are both refused, but only the altitude message comes up, so the
    // altitude is checked first.
    QTest::addRow("altitude before tile")
        << both << false << QStringList{"message: " + Q(quorvane::AltitudeRangeMessage)}
        << QStringList{} << Q(quorvane::AltitudeRangeMessage);
    Setup tile;
    tile.tile = "-1";
    QTest::addRow("tile") << tile << false
                          << QStringList{"message: " + Q(quorvane::TileRangeMessage)}
                          << QStringList{} << Q(quorvane::TileRangeMessage);
    // Altitude 128 is refused while the map box stays ticked, even though the statics box is
    // ticked as well.
    Setup statics;
    statics.altitude = "128";
    statics.statics = true;
    QTest::addRow("no statics either")
        << statics << false << QStringList{"message: " + Q(quorvane::AltitudeRangeMessage)}
        << QStringList{} << Q(quorvane::AltitudeRangeMessage);
    // A text that does not parse as an integer comes as an "error:" entry, not as a "message:"
    // one, and the information line shows it without its final period.
    Setup minus;
    minus.altitude = "-";
    minus.statics = true;
    QTest::addRow("a lone minus") << minus << false
                                  << QStringList{"error: '-' is not a valid integer value."}
                                  << QStringList{} << "'-' is not a valid integer value";
    // Used by the last row: "1-2" passes the key filter but fails the parse.
    Setup inner;
    inner.tile = "1-2";
    // With the map box unticked, altitude 200 is let through: the folder is asked for and only the
    // two statics files are written.
    Setup staticsAlone;
    staticsAlone.map = false;
    staticsAlone.statics = true;
    staticsAlone.altitude = "200";
    QTest::addRow("statics alone take no altitude")
        << staticsAlone << true << QStringList{} << QStringList{"staidx4.mul", "statics4.mul"}
        << "Done. Created staidx4.mul and statics4.mul in # s";
    QTest::addRow("a minus inside")
        << inner << false << QStringList{"error: '1-2' is not a valid integer value."}
        << QStringList{} << "'1-2' is not a valid integer value";
  }

  void refusals() {
    QFETCH(Setup, setup);
    QFETCH(bool, asksFolder);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, files);
    QFETCH(QString, information);
    Scene s;
    // An answer is queued only where the folder dialog is expected, and AllAnswered then checks
    // that it was used.
    if (asksFolder) s.chooser.Answer(Folder(s.dir));
    Fill(s.form, setup);
    PressCreate(s.form);
    QCOMPARE(s.sink.Shown(), shown);
    QCOMPARE(s.chooser.Asked().size(), asksFolder ? 1 : 0);
    QVERIFY(s.chooser.AllAnswered());
    QCOMPARE(FilesIn(s.dir), files);
    // Compared through Timeless, as the expected texts write the elapsed seconds as "#".
    QCOMPARE(Timeless(Child<QLabel>(s.form, "Information")->text()), information);
    // Refused before any work, the bar has not moved.
    if (!asksFolder) QCOMPARE(Child<QLabel>(s.form, "Dokonceno")->text(), QStringLiteral("0 %"));
    // Each refusal leaves Create enabled and the window open.
    QVERIFY(Child<QPushButton>(s.form, "Vytvorit")->isEnabled());
    QVERIFY(s.form.isVisible());
  }

  void cancellingTheFolderChooserChangesNothing() {
    TempDir dir;
    RecordingSink sink;
    ScriptedChooser chooser;
    chooser.Cancel();
    // RememberedFolder is static, so it may hold a folder from an earlier case; the chooser must
    // open on it, and cancelling must not change it.
    const QString remembered = TNovaMapaForm::RememberedFolder();
    QWidget owner;
    ui::CommandHistory commands;
    TNovaMapaForm form(&owner, sink, commands);
    Setup setup;
    setup.statics = true;
    Fill(form, setup);
    PressCreate(form);
    QCOMPARE(chooser.Asked(), QStringList{"folder " + remembered});
    QCOMPARE(chooser.Titles(), QStringList{"Choose the folder for the new files"});
    QCOMPARE(TNovaMapaForm::RememberedFolder(), remembered);
    QVERIFY(sink.Shown().isEmpty());
    // Cancelling shows neither a refusal nor a "Done.", so the information line keeps its starting
    // text.
    QCOMPARE(Child<QLabel>(form, "Information")->text(), QStringLiteral("Information :"));
    QVERIFY(Child<QPushButton>(form, "Vytvorit")->isEnabled());
  }

  void createsTokunoMapAndStaticsAndRemembersTheFolder() {
    TempDir dir;
    RecordingSink sink;
    ScriptedChooser chooser;
    chooser.Answer(Folder(dir));
    QWidget owner;
    {
      ui::CommandHistory commands;
      TNovaMapaForm form(&owner, sink, commands);
      form.show();
      Setup setup;
      setup.altitude = "-1";
      setup.tile = "9999";
      setup.statics = true;
      Fill(form, setup);
      // Seen from inside the work: Create is disabled while the files are written.
      QList<bool> enabledWhileWorking;
      // A zero-delay timer fires only when the event loop runs; the single false recorded shows
      // that it ran during the work started by the click, while Create was disabled.
      QTimer::singleShot(0, &form, [&] {
        enabledWhileWorking << Child<QPushButton>(form, "Vytvorit")->isEnabled();
      });
      PressCreate(form);
      QCOMPARE(enabledWhileWorking, QList<bool>{false});
      QVERIFY(sink.Shown().isEmpty());
      QCOMPARE(quorvane::test::Timeless(Child<QLabel>(form, "Information")->text()),
               QStringLiteral("Done. Created map4.mul, staidx4.mul and statics4.mul in # s"));
      // At the end the percentage reads "100%", without the space of the starting "0 %".
      QCOMPARE(Child<QLabel>(form, "Dokonceno")->text(), QStringLiteral("100%"));
      QVERIFY(Child<QPushButton>(form, "Vytvorit")->isEnabled());
    }
    QCOMPARE(FilesIn(dir), (QStringList{"map4.mul", "staidx4.mul", "statics4.mul"}));
    const auto map = ReadBytes(dir.File("map4.mul"));
    // 1448 / 8 = 181 blocks each way, and 181 x 181 = 32,761 blocks of 196 bytes (a 4-byte header
    // and 64 cells of 3 bytes) = 6,421,156.
    QCOMPARE(map.size(), std::size_t{6'421'156});
    // Headers stay zero; every cell holds tile 9999 at altitude -1 (0F 27 FF).
    QCOMPARE(int(map[0]) | int(map[3]) | int(map[196]) | int(map[map.size() - 196]), 0);
    QCOMPARE(int(map[4]), 0x0F);
    QCOMPARE(int(map[5]), 0x27);
    QCOMPARE(int(map[6]), 0xFF);
    // Two corners and one inner cell are read through CellAt, which is passed 181 as the block
    // count per side.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1447, 1447}, std::pair{700, 3}}) {
      QVERIFY(CellAt(map, x, y, 181) == (Cell{9999, -1}));
    }
    const auto index = ReadBytes(dir.File("staidx4.mul"));
    // 32,761 index entries of 12 bytes each; every byte is 0xFF and the statics file is empty.
    QCOMPARE(index.size(), std::size_t{393'132});
    QVERIFY(
        std::all_of(index.begin(), index.end(), [](std::byte b) { return b == std::byte{0xFF}; }));
    QCOMPARE(ReadBytes(dir.File("statics4.mul")).size(), std::size_t{0});

    // A new window of the same run opens the chooser on that folder.
    QCOMPARE(TNovaMapaForm::RememberedFolder(), Folder(dir));
    // Cancelled so that the second window stops at the chooser; only the folder it opened on is
    // checked.
    chooser.Cancel();
    ui::CommandHistory commands;
    TNovaMapaForm again(&owner, sink, commands);
    Fill(again, Setup{});
    PressCreate(again);
    QCOMPARE(chooser.Asked().last(), "folder " + Folder(dir));
  }

  // Files already in the folder are replaced only when the user says so; No keeps every one of
  // them and writes nothing else either. Only the files the ticked boxes make count.
  void asksBeforeReplacingExistingFiles_data() {
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<bool>("map");
    QTest::addColumn<bool>("statics");
    QTest::addColumn<bool>("uop");
    QTest::addColumn<QString>("named");  // what the question names; empty when none is asked
    QTest::addRow("the map") << QStringList{"map4.mul"} << true << false << false << "map4.mul";
    QTest::addRow("the statics beside a new map")
        << QStringList{"statics4.mul"} << true << true << false << "statics4.mul";
    QTest::addRow("all three") << QStringList{"map4.mul", "staidx4.mul", "statics4.mul"} << true
                               << true << false << "map4.mul, staidx4.mul and statics4.mul";
    // In UOP mode the container takes the place of map4.mul among the files made, so the existing
    // map4.mul is not named.
    QTest::addRow("the container") << QStringList{"map4LegacyMUL.uop", "map4.mul"} << true << false
                                   << true << "map4LegacyMUL.uop";
    QTest::addRow("a map the statics leave alone")
        << QStringList{"map4.mul"} << false << true << false << "";
    // Files of map5 do not clash with the map4 files that the default size makes.
    QTest::addRow("another map's files")
        << QStringList{"map5.mul", "staidx5.mul"} << true << true << false << "";
  }

  void asksBeforeReplacingExistingFiles() {
    QFETCH(QStringList, existing);
    QFETCH(bool, map);
    QFETCH(bool, statics);
    QFETCH(bool, uop);
    QFETCH(QString, named);
    // No first, then Yes, each time in a fresh Scene holding the same existing files.
    for (const bool yes : {false, true}) {
      Scene s;
      for (const QString& name : existing) {
        // Each existing file is 196 bytes from RandomBytes(196, 3); the checks below compare each
        // file with a new call made with the same arguments.
        WriteBytes(s.dir.File(name.toStdString()), RandomBytes(196, 3));
      }
      s.chooser.Answer(Folder(s.dir));
      // The sink gives this answer to the replace question, if one is asked.
      s.sink.SetAnswer(yes);
      Setup setup;
      setup.map = map;
      setup.statics = statics;
      Fill(s.form, setup);
      Child<QCheckBox>(s.form, "CheckBoxUop")->setChecked(uop);
      PressCreate(s.form);
      const QString info = Child<QLabel>(s.form, "Information")->text();
      // No clash means no question, and the run goes straight on to "Done.".
      if (named.isEmpty()) {
        QCOMPARE(s.sink.Shown(), QStringList());
        QVERIFY2(info.startsWith(QStringLiteral("Done. Created")), qPrintable(info));
        continue;
      }
      QCOMPARE(s.sink.Shown(), QStringList{"question: " + Folder(s.dir) + " already holds " +
                                           named + ". Replace with empty files?"});
      if (yes) {
        QVERIFY2(info.startsWith(QStringLiteral("Done. Created")), qPrintable(info));
        for (const QString& name : existing) {
          // Only named files must differ afterwards; an existing file that is not named gets no
          // such check.
          if (named.contains(name)) {
            QVERIFY(ReadBytes(s.dir.File(name.toStdString())) != RandomBytes(196, 3));
          }
        }
      } else {
        // No cancels the whole run: the set of files and their contents stay as they were, and the
        // bar has not moved.
        QCOMPARE(info, "Cancelled: the files in " + Folder(s.dir) + " were kept.");
        QCOMPARE(FilesIn(s.dir), [&] {
          QStringList sorted = existing;
          sorted.sort();
          return sorted;
        }());
        for (const QString& name : existing) {
          QVERIFY(ReadBytes(s.dir.File(name.toStdString())) == RandomBytes(196, 3));
        }
        QCOMPARE(Child<QProgressBar>(s.form, "ProgressBar")->value(), 0);
      }
      QVERIFY(Child<QPushButton>(s.form, "Vytvorit")->isEnabled());
    }
  }

  // Ticked, the map is written as the container of its map number, in either mode; the
  // statics stay MUL files.
  void createsTerMurAsUop() {
    for (const bool inMemory : {true, false}) {
      Scene s;
      s.chooser.Answer(Folder(s.dir));
      Setup setup;
      // Item 6 is "(map5) 1280x4096 - Ter Mur", so the container and the MUL files carry the
      // number 5.
      setup.item = 6;
      setup.tile = QStringLiteral("77");
      setup.statics = true;
      setup.inMemory = inMemory;
      Fill(s.form, setup);
      Child<QCheckBox>(s.form, "CheckBoxUop")->setChecked(true);
      PressCreate(s.form);
      QVERIFY(s.sink.Shown().isEmpty());
      QCOMPARE(FilesIn(s.dir), (QStringList{"map5LegacyMUL.uop", "staidx5.mul", "statics5.mul"}));
      // MulOf takes the MUL data for map 5 out of the container that ReadContainerStrictly has
      // read.
      const auto map = MulOf(ReadContainerStrictly(ReadBytes(s.dir.File("map5LegacyMUL.uop"))), 5);
      // 1280 / 8 = 160 and 4096 / 8 = 512 blocks; 160 x 512 = 81,920 blocks of 196 bytes =
      // 16,056,320.
      QCOMPARE(map.size(), std::size_t{16'056'320});
      for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1279, 4095}, std::pair{640, 9}}) {
        QVERIFY(CellAt(map, x, y, 512) == (Cell{77, 0}));
      }
    }
  }

  void theStaticsTickIsReadAfterTheMap() {
    Scene s;
    s.chooser.Answer(Folder(s.dir));
    Fill(s.form, Setup{});
    // Ticked by the user while the map is being written.
    QTimer::singleShot(0, &s.form,
                       [&] { Child<QCheckBox>(s.form, "CheckBox2")->setChecked(true); });
    PressCreate(s.form);
    QVERIFY(s.sink.Shown().isEmpty());
    // The statics files exist, so the box was read after the map was written, not when Create was
    // pressed.
    QCOMPARE(FilesIn(s.dir), (QStringList{"map4.mul", "staidx4.mul", "statics4.mul"}));
  }

  void aFileThatCannotBeCreatedClosesTheWindow() {
    Scene s;
    // A subfolder that does not exist, so creating map4.mul in it fails with ENOENT.
    const QString missing = Folder(s.dir) + QStringLiteral("/gone");
    s.chooser.Answer(missing);
    QVERIFY(QTest::qWaitForWindowExposed(&s.form));
    Setup setup;
    setup.statics = true;
    setup.inMemory = false;
    Fill(s.form, setup);
    PressCreate(s.form);
    // The system's reason follows, so that a missing folder is told from a forbidden one.
    QCOMPARE(s.sink.Shown(),
             QStringList{"message: Error detected :\r\nWrite map\r\nFile : " + missing +
                         "/map4.mul\r\n" +
                         QString::fromStdString(std::system_category().message(ENOENT))});
    // The error closes the window as rejected and leaves the temporary folder empty.
    QVERIFY(!s.form.isVisible());
    QCOMPARE(s.form.result(), int(QDialog::Rejected));
    QVERIFY(FilesIn(s.dir).isEmpty());
  }

  void theRealFolderChooserOffersNoNewFolder() {
    RecordingSink sink;
    QWidget owner;
    ui::CommandHistory commands;
    TNovaMapaForm form(&owner, sink, commands);
    form.show();
    Setup setup;
    setup.statics = true;
    Fill(form, setup);
    QStringList seen;
    // No ScriptedChooser is made here, so the form opens its own file dialog; the timer inspects
    // the active modal dialog and then rejects it, which is handled as a cancel.
    QTimer::singleShot(0, &form, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) {
        seen << QStringLiteral("no dialog");
        return;
      }
      seen << QString::number(dialog->fileMode());
      auto* newFolder = dialog->findChild<QToolButton*>(QStringLiteral("newFolderButton"));
      // A new-folder button that is missing or disabled both count as not offered.
      seen << (newFolder != nullptr && newFolder->isEnabled() ? QStringLiteral("new folder offered")
                                                              : QStringLiteral("no new folder"));
      dialog->reject();
    });
    PressCreate(form);
    QCOMPARE(seen, (QStringList{QString::number(QFileDialog::Directory), "no new folder"}));
    QVERIFY(sink.Shown().isEmpty());
    QCOMPARE(Child<QLabel>(form, "Information")->text(), QStringLiteral("Information :"));
  }

  void closingWhileWorkingWaitsForTheEnd() {
    Scene s;
    s.chooser.Answer(Folder(s.dir));
    QVERIFY(QTest::qWaitForWindowExposed(&s.form));
    Fill(s.form, Setup{});
    Child<QCheckBox>(s.form, "CheckBox2")->setChecked(true);
    bool visibleAfterClose = false;
    // Closing during the work does not hide the window at once.
    QTimer::singleShot(0, &s.form, [&] {
      s.form.close();
      visibleAfterClose = s.form.isVisible();
    });
    PressCreate(s.form);
    QVERIFY(visibleAfterClose);
    // Once the work is over, the window is closed and both files have been written at full size.
    QVERIFY(!s.form.isVisible());
    QCOMPARE(ReadBytes(s.dir.File("map4.mul")).size(), std::size_t{6'421'156});
    QCOMPARE(ReadBytes(s.dir.File("staidx4.mul")).size(), std::size_t{393'132});
  }
};

}  // namespace quorvane::test

QTEST_MAIN(quorvane::test::TNovaMapaFormTest)
#include "tnovamapaform_test.moc"
