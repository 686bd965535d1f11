#include "ui/tcompactform.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "support/controls.hpp"
#include "support/fixtures.hpp"
#include "support/recordingsink.hpp"
#include "support/scriptedchooser.hpp"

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

    RecordingSink sink;
    ui::TCompactForm form(nullptr);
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
                 QStringLiteral("message: Cannot compact the statics: block 0: ")),
             qPrintable(sink.Shown()[0]));
    QCOMPARE(ReadBytes(index), broken);
    QCOMPARE(ReadBytes(statics), record);
    QCOMPARE(ReadBytes(statics + ".bak"), looseStatics);
  }

  // A label with a letter to press leads to its field; one without a buddy would show the
  // ampersand instead of underlining the letter.
  void everyFieldHasALabelWithALetter() {
    ui::TCompactForm form(nullptr);
    QStringList reached;
    for (const QLabel* label : form.findChildren<QLabel*>()) {
      if (!label->text().contains(QLatin1Char('&'))) continue;
      QVERIFY2(label->buddy() != nullptr, qPrintable(label->text()));
      reached << label->buddy()->objectName();
    }
    reached.sort();
    QStringList fields{"StaidxPath", "StaticsPath"};
    fields.sort();
    QCOMPARE(reached, fields);
  }

  void thePickersFillTheirFields() {
    ScriptedChooser chooser;
    ui::TCompactForm form(nullptr);
    form.SetPaths(QStringLiteral("a/staidx0.mul"), QStringLiteral("a/statics0.mul"));
    chooser.Answer(QStringLiteral("b/staidx1.mul"));
    QTest::mouseClick(Child<QPushButton>(form, "StaidxBrowse"), Qt::LeftButton);
    chooser.Cancel();
    QTest::mouseClick(Child<QPushButton>(form, "StaticsBrowse"), Qt::LeftButton);
    QCOMPARE(Child<QLineEdit>(form, "StaidxPath")->text(), QStringLiteral("b/staidx1.mul"));
    QCOMPARE(Child<QLineEdit>(form, "StaticsPath")->text(), QStringLiteral("a/statics0.mul"));
    QCOMPARE(chooser.Asked(), (QStringList{"open Staidx MUL (*.mul)", "open Statics MUL (*.mul)"}));
  }
};

}  // namespace quorvane::test

QTEST_MAIN(quorvane::test::TCompactFormTest)
#include "tcompactform_test.moc"
