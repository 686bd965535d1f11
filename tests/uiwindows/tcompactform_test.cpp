#include "ui/tcompactform.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "support/controls.hpp"
#include "support/fixtures.hpp"
#include "support/recordingsink.hpp"
#include "support/scriptedchooser.hpp"
#include "ui/commandhistory.hpp"
#include "uiwindows/unopenablefile.hpp"

namespace quorvane::test {

namespace {

std::vector<std::byte> Of(std::initializer_list<int> values) {
  std::vector<std::byte> bytes;
  for (const int v : values) bytes.push_back(static_cast<std::byte>(v));
  return bytes;
}

}  // namespace

class TCompactFormTest : public QObject {
  Q_OBJECT

 private slots:
  void compactsKeepingBackupsAndRefusesABrokenIndex() {
    TempDir dir;
    const std::string index = dir.File("staidx.mul");
    const std::string statics = dir.File("statics.mul");
    // Block 0 holds one record behind seven bytes nobody uses; block 1 is empty.
    const auto loose = Of({7,    0,    0,    0,    7, 0, 0, 0, 5, 0, 0, 0,  //
                           0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0});
    const auto record = Of({1, 0, 2, 3, 4, 0, 0});
    auto looseStatics = Of({9, 9, 9, 9, 9, 9, 9});
    looseStatics.insert(looseStatics.end(), record.begin(), record.end());
    WriteBytes(index, loose);
    WriteBytes(statics, looseStatics);

    // A custom map of two blocks, one above the other.
    const std::string map = dir.File("custom.mul");
    WriteBytes(map, std::vector<std::byte>(2 * 196));

    RecordingSink sink;
    ui::CommandHistory commands;
    ui::TCompactForm form(nullptr, sink, commands);
    Child<QLineEdit>(form, "MapPath")->setText(QString::fromStdString(map));
    Child<QLineEdit>(form, "MapHeight")->setText(QStringLiteral("16"));
    Child<QLineEdit>(form, "StaidxPath")->setText(QString::fromStdString(index));
    Child<QLineEdit>(form, "StaticsPath")->setText(QString::fromStdString(statics));
    QTest::mouseClick(Child<QPushButton>(form, "CompactButton"), Qt::LeftButton);
    QCOMPARE(sink.Shown(), QStringList());
    QCOMPARE(Child<QLabel>(form, "Summary")->text(),
             QStringLiteral("Statics: 14 bytes before, 7 after; 1 of 2 blocks have statics."));
    QCOMPARE(ReadBytes(statics), record);
    auto compacted = loose;
    compacted[0] = std::byte{0};
    QCOMPARE(ReadBytes(index), compacted);
    // The window keeps backups unless the user turned them off.
    QCOMPARE(ReadBytes(statics + ".bak"), looseStatics);
    QCOMPARE(ReadBytes(index + ".bak"), loose);

    // Records past the end of the file: refused, naming the block, and nothing changes.
    auto broken = compacted;
    broken[4] = std::byte{14};
    WriteBytes(index, broken);
    QTest::mouseClick(Child<QPushButton>(form, "CompactButton"), Qt::LeftButton);
    QCOMPARE(sink.Shown().size(), 1);
    QVERIFY2(sink.Shown()[0].startsWith(
                 QStringLiteral("message: Cannot compact the statics: block 0 (0, 0): ")),
             qPrintable(sink.Shown()[0]));
    QCOMPARE(ReadBytes(index), broken);
    QCOMPARE(ReadBytes(statics), record);
    QCOMPARE(ReadBytes(statics + ".bak"), looseStatics);
  }

  // A label with a letter to press leads to its field; one without a buddy would show the
  // ampersand instead of underlining the letter.
  void everyFieldHasALabelWithALetter() {
    RecordingSink sink;
    ui::CommandHistory commands;
    ui::TCompactForm form(nullptr, sink, commands);
    QStringList reached;
    for (const QLabel* label : form.findChildren<QLabel*>()) {
      if (!label->text().contains(QLatin1Char('&'))) continue;
      QVERIFY2(label->buddy() != nullptr, qPrintable(label->text()));
      reached << label->buddy()->objectName();
    }
    reached.sort();
    QStringList fields{"MapPath", "StaidxPath", "StaticsPath", "MapHeight"};
    fields.sort();
    QCOMPARE(reached, fields);
  }

  void thePickersFillTheirFields() {
    ScriptedChooser chooser;
    RecordingSink sink;
    ui::CommandHistory commands;
    ui::TCompactForm form(nullptr, sink, commands);
    form.SetPaths(QStringLiteral("a/map0.mul"), QStringLiteral("a/staidx0.mul"),
                  QStringLiteral("a/statics0.mul"));
    QCOMPARE(Child<QLineEdit>(form, "MapPath")->text(), QStringLiteral("a/map0.mul"));
    chooser.Answer(QStringLiteral("b/staidx1.mul"));
    QTest::mouseClick(Child<QPushButton>(form, "StaidxBrowse"), Qt::LeftButton);
    chooser.Cancel();
    QTest::mouseClick(Child<QPushButton>(form, "StaticsBrowse"), Qt::LeftButton);
    QCOMPARE(Child<QLineEdit>(form, "StaidxPath")->text(), QStringLiteral("b/staidx1.mul"));
    QCOMPARE(Child<QLineEdit>(form, "StaticsPath")->text(), QStringLiteral("a/statics0.mul"));
    QCOMPARE(chooser.Asked(), (QStringList{"open Staidx MUL (*.mul)", "open Statics MUL (*.mul)"}));
    QCOMPARE(chooser.Titles(),
             (QStringList{"Choose the static index file", "Choose the statics file"}));
  }

  // A map picked brings the statics files beside it along: those of another map would be
  // measured against the wrong geometry.
  void aPickedMapBringsItsStaticsAlong() {
    TempDir dir;
    WriteBytes(dir.File("map2.mul"), {});
    WriteBytes(dir.File("staidx2.mul"), {});
    WriteBytes(dir.File("statics2.mul"), {});
    ScriptedChooser chooser;
    RecordingSink sink;
    ui::CommandHistory commands;
    ui::TCompactForm form(nullptr, sink, commands);
    form.SetPaths({}, QStringLiteral("a/staidx0.mul"), QStringLiteral("a/statics0.mul"));
    const QString map = QString::fromStdString(dir.File("map2.mul"));
    chooser.Answer(map);
    QTest::mouseClick(Child<QPushButton>(form, "MapBrowse"), Qt::LeftButton);
    QCOMPARE(Child<QLineEdit>(form, "MapPath")->text(), map);
    QCOMPARE(Child<QLineEdit>(form, "StaidxPath")->text(),
             QString::fromStdString(dir.File("staidx2.mul")));
    QCOMPARE(Child<QLineEdit>(form, "StaticsPath")->text(),
             QString::fromStdString(dir.File("statics2.mul")));
  }

  // With the map field empty the map beside the index is used; without one the window says what
  // to give and changes nothing.
  void anEmptyMapFieldTakesTheMapBesideTheIndex() {
    TempDir dir;
    const std::string index = dir.File("staidx7.mul");
    const std::string statics = dir.File("statics7.mul");
    const auto entries = Of({0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0,  //
                             0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0});
    const auto records = Of({1, 0, 2, 3, 4, 0, 0});
    WriteBytes(index, entries);
    WriteBytes(statics, records);

    RecordingSink sink;
    ui::CommandHistory commands;
    ui::TCompactForm form(nullptr, sink, commands);
    form.SetPaths({}, QString::fromStdString(index), QString::fromStdString(statics));
    QTest::mouseClick(Child<QPushButton>(form, "CompactButton"), Qt::LeftButton);
    QCOMPARE(sink.Shown().size(), 1);
    QCOMPARE(sink.Shown()[0],
             QStringLiteral("message: Cannot compact the statics: no map was given, and there is "
                            "no map7.mul or map7LegacyMUL.uop beside \"") +
                 QString::fromStdString(index) +
                 QStringLiteral("\". Only the map's size tells whether the index has an entry "
                                "for every block, without which their records would be lost: "
                                "give the map the static index belongs to."));
    QCOMPARE(ReadBytes(statics), records);

    // A map of two blocks beside it, of a size the program does not know.
    WriteBytes(dir.File("MAP7.MUL"), std::vector<std::byte>(2 * 196));
    Child<QLineEdit>(form, "MapHeight")->setText(QStringLiteral("8"));
    sink.Clear();
    QTest::mouseClick(Child<QPushButton>(form, "CompactButton"), Qt::LeftButton);
    QCOMPARE(sink.Shown(), QStringList());
    QCOMPARE(Child<QLabel>(form, "Summary")->text(),
             QStringLiteral("Statics: 7 bytes before, 14 after; 2 of 2 blocks have statics."));
  }
  // A file that cannot be opened is named with the system's reason: a missing file and a path
  // through a file that is no folder read alike otherwise ("Read map", then the path).
  void aFileThatCannotBeOpenedIsNamedWithTheReason_data() { AddUnopenableFileRows(); }

  void aFileThatCannotBeOpenedIsNamedWithTheReason() {
    QFETCH(QString, field);
    QFETCH(QString, name);
    QFETCH(int, error);
    TempDir dir;
    RecordingSink sink;
    ui::CommandHistory commands;
    ui::TCompactForm form(nullptr, sink, commands);
    ExpectUnopenableFileNamedWithReason(form, sink, dir, "CompactButton", field, name, error);
  }
};

}  // namespace quorvane::test

QTEST_MAIN(quorvane::test::TCompactFormTest)
#include "tcompactform_test.moc"
