/*
 * Qt Test cases for the merge-diffs window, run on one form in order. The first case builds a
 * two-block map file, a diff block list and diff data in a temporary folder, and drives the window
 * through its named child widgets. It then checks the summary, the merged bytes and the backup,
 * and that a later run on a damaged list changes nothing. The second case fills the folder field
 * through a scripted chooser.
 */
#include "ui/tmergediffsform.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "core/layout.hpp"
#include "support/controls.hpp"
#include "support/fixtures.hpp"
#include "support/recordingsink.hpp"
#include "support/scriptedchooser.hpp"
#include "ui/commandhistory.hpp"

namespace quorvane::test {

class TMergeDiffsFormTest : public QObject {
  Q_OBJECT

 private slots:
  // Map diffs of map 6 in a folder of their own, for block 1 of a custom map of two blocks, and
  // block 5 that the map does not have.
  void mergesKeepingBackupsAndRefusesDamagedDiffs() {
    TempDir dir;
    const std::string map = dir.File("map6.mul");
    // Two blocks of byte 1 give block numbers 0 and 1 only, so the list entry 5 below lies outside
    // the map while entry 1 is patched.
    const std::vector<std::byte> original(2 * MapBlockLayout::Size, std::byte{1});
    WriteBytes(map, original);
    std::vector<std::byte> list(8);
    WriteI32LE(list.data(), 1);
    WriteI32LE(list.data() + 4, 5);
    const std::string folder = dir.File("diffs");
    std::filesystem::create_directory(folder);
    WriteBytes(folder + "/MAPDIFL6.MUL", list);
    WriteBytes(folder + "/MAPDIF6.MUL",
               std::vector<std::byte>(2 * MapBlockLayout::Size, std::byte{9}));

    RecordingSink sink;
    ui::CommandHistory commands;
    ui::TMergeDiffsForm form(nullptr, sink, commands);
    form.SetPaths(QString::fromStdString(map), {}, {});
    Child<QLineEdit>(form, "DiffFolder")->setText(QString::fromStdString(folder));
    Child<QLineEdit>(form, "MapHeight")->setText(QStringLiteral("16"));
    QTest::mouseClick(Child<QPushButton>(form, "MergeButton"), Qt::LeftButton);
    QCOMPARE(sink.Shown(), QStringList());
    QCOMPARE(Child<QLabel>(form, "Summary")->text(),
             QStringLiteral("Patched 1 map block and 0 statics blocks; 1 entry outside the map "
                            "was left out."));
    // Expected map: block 0 keeps its 1s, and block 1, from offset MapBlockLayout::Size to the
    // end, takes the diff's 9s.
    std::vector<std::byte> merged = original;
    std::fill(merged.begin() + MapBlockLayout::Size, merged.end(), std::byte{9});
    QCOMPARE(ReadBytes(map), merged);
    // The window keeps backups unless the user turned them off.
    QCOMPARE(ReadBytes(map + ".bak"), original);

    // A block list of a length no number fits: refused, naming it, and nothing changes.
    WriteBytes(folder + "/MAPDIFL6.MUL", std::vector<std::byte>(5));
    // This second run works on the map merged above, so the unchanged check compares with merged,
    // not original.
    QTest::mouseClick(Child<QPushButton>(form, "MergeButton"), Qt::LeftButton);
    QCOMPARE(sink.Shown().size(), 1);
    QVERIFY2(sink.Shown()[0].contains(QStringLiteral("MAPDIFL6.MUL")), qPrintable(sink.Shown()[0]));
    // A refused merge leaves the summary empty rather than keeping the first run's text.
    QCOMPARE(Child<QLabel>(form, "Summary")->text(), QString());
    QCOMPARE(ReadBytes(map), merged);
  }

  void theFolderPickerFillsItsField() {
    ScriptedChooser chooser;
    RecordingSink sink;
    ui::CommandHistory commands;
    ui::TMergeDiffsForm form(nullptr, sink, commands);
    // The queued answer stands in for the dialog that the browse button opens.
    chooser.Answer(QStringLiteral("old/client"));
    QTest::mouseClick(Child<QPushButton>(form, "FolderBrowse"), Qt::LeftButton);
    QCOMPARE(Child<QLineEdit>(form, "DiffFolder")->text(), QStringLiteral("old/client"));
  }
};

}  // namespace quorvane::test

QTEST_MAIN(quorvane::test::TMergeDiffsFormTest)
#include "tmergediffsform_test.moc"
