/*
 * Tests of undoing the last command. After confirmation, the main window's undo action puts back
 * the files that command changed from their backups. It refuses when a file changed since, and
 * reports when nothing is left to undo. Tool windows run their commands through the same
 * CommandHistory, verify and compact open on the destination paths, and the backup setting
 * persists in its own settings section. Each test builds a fresh ProgramFolder and RecordingSink
 * before the form, so its files and messages stay within that test.
 */
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <utility>
#include <vector>

#include "core/layout.hpp"
#include "support/controls.hpp"
#include "support/fixtures.hpp"
#include "support/programfolder.hpp"
#include "support/recordingprogress.hpp"
#include "support/recordingsink.hpp"
#include "support/uopfixtures.hpp"
#include "tools/compact.hpp"
#include "ui/commandhistory.hpp"
#include "ui/tconvertform.hpp"
#include "ui/tquorvaneform.hpp"

namespace quorvane::test {

using ui::TQuorvaneForm;

namespace {

using Bytes = std::vector<std::byte>;

// Builds a byte vector from integer literals, in order, so fixtures can be written as number
// lists.
Bytes Of(std::initializer_list<int> values) {
  Bytes bytes;
  for (const int v : values) bytes.push_back(static_cast<std::byte>(v));
  return bytes;
}

// Two blocks of a map one block high: the first's one record behind seven bytes nobody uses, the
// second empty. Compact changes both files.
struct LooseStatics {
  // Writes the index, the statics and a zero-filled map of two blocks into the folder before any
  // command runs.
  explicit LooseStatics(const ProgramFolder& folder)
      : index(folder.File("staidx.mul").toStdString()),
        statics(folder.File("statics.mul").toStdString()),
        map(folder.File("custom.mul").toStdString()) {
    WriteBytes(index, indexBytes);
    WriteBytes(statics, staticsBytes);
    WriteBytes(map, Bytes(2 * MapBlockLayout::Size));
  }
  // The command a window runs, as the windows run it.
  void Compact(ui::CommandHistory& commands) const {
    RecordingProgress progress;
    // CompactStatics receives the Backups the history hands in, which is what lets undo restore
    // the files later. Progress is only collected, never checked.
    commands.Run([&](Backups* backups) {
      CompactStatics({index, statics, map, "8"}, progress, backups);
    });
  }
  std::string index, statics, map;
  // Two 12-byte index entries, one per block of the map.
  Bytes indexBytes = Of({7,    0,    0,    0,    7, 0, 0, 0, 5, 0, 0, 0,  //
                         0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0});
  // Fourteen bytes: seven unused ones, then the one seven-byte record. After compaction only those
  // 7 record bytes are expected to remain.
  Bytes staticsBytes = Of({9, 9, 9, 9, 9, 9, 9, 1, 0, 2, 3, 4, 0, 0});
};

}  // namespace

class UndoTest : public QObject {
  Q_OBJECT

 private slots:
  void undoPutsTheFilesOfTheLastCommandBack() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    auto* undo = form.findChild<QAction*>(QStringLiteral("VratitPrikaz"));
    auto* keep = form.findChild<QAction*>(QStringLiteral("Zalohovat"));
    QVERIFY(undo != nullptr && keep != nullptr);
    // The texts as shown, without the mnemonics' ampersands.
    const std::pair<const char*, const char*> texts[] = {
        {"Upravy", "Edit"},
        {"VratitPrikaz", "Undo last command"},
        {"Zalohovat", "Keep a backup of each file a command changes"},
        {"OveritSoubory", "Verify files…"},
        {"ZhutnitStatiku", "Compact statics…"},
    };
    // Menus show their label through the title property and actions through text, so the property
    // read depends on the object's type.
    for (const auto& [name, text] : texts) {
      const QObject* item = form.findChild<QObject*>(QString::fromLatin1(name));
      QVERIFY2(item != nullptr, name);
      const QString shown = item->property(qobject_cast<const QMenu*>(item) ? "title" : "text")
                                .toString()
                                .remove(QLatin1Char('&'));
      QCOMPARE(shown, QString::fromUtf8(text));
    }
    // Backups are on by default, and the undo below relies on that.
    QVERIFY(keep->isChecked());

    const LooseStatics files(folder);
    files.Compact(form.History());
    // Compaction dropped the seven unused bytes: 14 − 7 = 7.
    QCOMPARE(ReadBytes(files.statics).size(), std::size_t{7});

    // The user says no: nothing moves.
    sink.SetAnswer(false);
    undo->trigger();
    // Only the question appears, with no follow-up message, and it names the changed files,
    // checked here by the index path.
    QCOMPARE(sink.Shown().size(), 1);
    QVERIFY(sink.Shown()[0].startsWith(QStringLiteral(
        "question: Put back the files of the last command as they were before it?")));
    QVERIFY(sink.Shown()[0].contains(QString::fromStdString(files.index)));
    QCOMPARE(ReadBytes(files.statics).size(), std::size_t{7});

    // Clearing the record first lets last() below refer to this undo's outcome alone.
    sink.Clear();
    sink.SetAnswer(true);
    undo->trigger();
    // Both files must match the fixture bytes written before compaction, byte for byte.
    QCOMPARE(ReadBytes(files.index), files.indexBytes);
    QCOMPARE(ReadBytes(files.statics), files.staticsBytes);
    QCOMPARE(sink.Shown().last(),
             QStringLiteral("message: The files of the last command were put back."));

    sink.Clear();
    // After the undo the history has nothing left, so no question is asked and only this message
    // appears.
    undo->trigger();
    QCOMPARE(sink.Shown(), QStringList("message: There is no command to undo."));
  }

  // The tool windows run their commands through the same history: a map a conversion replaced
  // comes back from its backup.
  void aToolWindowsCommandIsUndoneToo() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    const std::string source = folder.File("map2.mul").toStdString();
    const std::string target = folder.File("map2LegacyMUL.uop").toStdString();
    WriteBytes(source, RandomBytes(3 * MapEntryBytes + 196, 8));
    const Bytes before = RandomBytes(300, 9);
    // The target's earlier content is kept in before, to compare after the conversion and again
    // after undo.
    WriteBytes(target, before);
    {
      // The window lives in its own scope and is destroyed before the checks, so the command must
      // survive in the form's history after the tool window is gone.
      ui::TConvertForm window(&form, sink, form.History());
      window.findChild<QLineEdit*>(QStringLiteral("InputMap"))
          ->setText(QString::fromStdString(source));
      window.findChild<QLineEdit*>(QStringLiteral("OutputMap"))
          ->setText(QString::fromStdString(target));
      QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Convert")), Qt::LeftButton);
    }
    QCOMPARE(sink.Shown(), QStringList());
    QVERIFY(ReadBytes(target) != before);
    // With backups on by default, the replaced target is kept beside it as target plus .bak.
    QCOMPARE(ReadBytes(target + ".bak"), before);

    form.findChild<QAction*>(QStringLiteral("VratitPrikaz"))->trigger();
    QCOMPARE(ReadBytes(target), before);
    // Undo restores the file and also removes the backup it restored from.
    QVERIFY(!QFileInfo::exists(QString::fromStdString(target + ".bak")));
  }

  void aFileChangedSinceIsNotPutBack() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    const LooseStatics files(folder);
    files.Compact(form.History());
    const Bytes changed = Of({1, 2, 3});
    // Overwriting statics after the command must make undo refuse. The index is read first to show
    // it too is left alone, so nothing is partly put back.
    WriteBytes(files.statics, changed);
    const Bytes index = ReadBytes(files.index);
    form.findChild<QAction*>(QStringLiteral("VratitPrikaz"))->trigger();
    QCOMPARE(sink.Shown().size(), 2);
    // The refusal is the second message shown and names the changed statics file.
    QCOMPARE(sink.Shown()[1], QStringLiteral("message: Cannot undo the last command: \"") +
                                  QString::fromStdString(files.statics) +
                                  "\" has changed since it ran. Nothing was put back.");
    QCOMPARE(ReadBytes(files.statics), changed);
    QCOMPARE(ReadBytes(files.index), index);
  }

  // Verify and compact start from the destination's files, which the copies change.
  void theToolsOpenOnTheDestinationFiles() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    const auto set = [&](const char* name, const char* text) {
      form.findChild<QLineEdit*>(QString::fromLatin1(name))->setText(QString::fromLatin1(text));
    };
    set("ZdrojCesta", "s/map0.mul");
    set("ZCestaStaidx", "s/staidx0.mul");
    set("ZCestaStatics", "s/statics0.mul");
    set("CilCesta", "d/map1.mul");
    set("CCestaStaidx", "d/staidx1.mul");
    set("CCestaStatics", "d/statics1.mul");
    // Both tools must open with the destination's three paths, not the source's.
    const std::pair<const char*, QStringList> cases[] = {
        {"OveritSoubory", {"d/map1.mul", "d/staidx1.mul", "d/statics1.mul"}},
        {"ZhutnitStatiku", {"d/map1.mul", "d/staidx1.mul", "d/statics1.mul"}},
    };
    for (const auto& [action, expected] : cases) {
      QStringList seen;
      // The tools open modal windows, so trigger blocks. A timer polling every 10 ms reads the
      // three path fields of the active modal window, then closes it, which lets trigger return.
      QTimer closer;
      closer.setInterval(10);
      connect(&closer, &QTimer::timeout, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (window == nullptr) return;
        for (const char* name : {"MapPath", "StaidxPath", "StaticsPath"}) {
          const auto* field = window->findChild<QLineEdit*>(QString::fromLatin1(name));
          // A missing field records an empty string, so the comparison still shows which one was
          // absent.
          seen << (field != nullptr ? field->text() : QString());
        }
        // Stopping before closing gives one reading per action.
        closer.stop();
        window->close();
      });
      closer.start();
      form.findChild<QAction*>(QString::fromLatin1(action))->trigger();
      QCOMPARE(seen, expected);
    }
    QCOMPARE(sink.Shown(), QStringList());
  }

  void theSettingIsKeptInASectionOfItsOwn() {
    ProgramFolder folder;
    RecordingSink sink;
    {
      TQuorvaneForm form(folder.Places(), sink);
      // The action starts checked, so triggering it turns backups off.
      form.findChild<QAction*>(QStringLiteral("Zalohovat"))->trigger();
      QVERIFY(!form.History().KeepsBackups());
      const LooseStatics files(folder);
      files.Compact(form.History());
      // With backups off, compaction leaves no .bak beside the statics.
      QVERIFY(!QFileInfo::exists(QString::fromStdString(files.statics + ".bak")));
      form.close();
    }
    const QByteArray ini = folder.Read(QFileInfo(folder.Places().settingsBesideProgram).fileName());
    QVERIFY2(ini.contains("[Backups]"), ini.constData());
    // The backup setting needs its own [Backups] section, while the paths stay in [Cesty].
    QVERIFY(ini.contains("[Cesty]"));
    // A new form must read the setting back unchecked, and triggering it again turns backups on.
    TQuorvaneForm again(folder.Places(), sink);
    QVERIFY(!again.findChild<QAction*>(QStringLiteral("Zalohovat"))->isChecked());
    again.findChild<QAction*>(QStringLiteral("Zalohovat"))->trigger();
    QVERIFY(again.History().KeepsBackups());
  }
};

}  // namespace quorvane::test

// Runs every slot of UndoTest with the given arguments and returns QTest's result, which is
// non-zero when a test failed.
int RunUndoTests(int argc, char** argv) {
  quorvane::test::UndoTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "undo_test.moc"
