#include "ui/tverifyform.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "support/controls.hpp"
#include "support/fixtures.hpp"
#include "support/recordingsink.hpp"
#include "support/scriptedchooser.hpp"
#include "uiwindows/unopenablefile.hpp"

namespace quorvane::test {

namespace {

std::vector<std::byte> Entry(std::int32_t lookup, std::uint32_t length) {
  std::vector<std::byte> entry(12, std::byte{0});
  for (int i = 0; i < 4; ++i) {
    entry[static_cast<std::size_t>(i)] = static_cast<std::byte>((lookup >> (8 * i)) & 0xFF);
    entry[static_cast<std::size_t>(4 + i)] = static_cast<std::byte>((length >> (8 * i)) & 0xFF);
  }
  return entry;
}

QStringList Row(const QTreeWidgetItem* item) {
  QStringList texts;
  for (int c = 0; c < item->columnCount(); ++c) texts << item->text(c);
  return texts;
}

}  // namespace

class TVerifyFormTest : public QObject {
  Q_OBJECT

 private slots:
  void listsEachFindingWithItsBlock() {
    TempDir dir;
    // 3 x 4 blocks of a map 32 cells high; block 5, at (1, 1), has a length no record fits.
    WriteBytes(dir.File("map.mul"), std::vector<std::byte>(12 * 196));
    std::vector<std::byte> index;
    for (int block = 0; block < 12; ++block) {
      const auto entry = block == 5 ? Entry(0, 5) : Entry(-1, 0);
      index.insert(index.end(), entry.begin(), entry.end());
    }
    WriteBytes(dir.File("staidx.mul"), index);
    WriteBytes(dir.File("statics.mul"), std::vector<std::byte>(5));

    RecordingSink sink;
    ui::TVerifyForm form(nullptr, sink);
    Child<QLineEdit>(form, "MapPath")->setText(QString::fromStdString(dir.File("map.mul")));
    Child<QLineEdit>(form, "StaidxPath")->setText(QString::fromStdString(dir.File("staidx.mul")));
    Child<QLineEdit>(form, "StaticsPath")->setText(QString::fromStdString(dir.File("statics.mul")));
    Child<QLineEdit>(form, "MapHeight")->setText(QStringLiteral("32"));
    QTest::mouseClick(Child<QPushButton>(form, "VerifyButton"), Qt::LeftButton);

    QCOMPARE(sink.Shown(), QStringList());
    const auto* list = Child<QTreeWidget>(form, "Findings");
    // What concerns a whole file comes first: the bytes of the broken entry belong to no block.
    QCOMPARE(list->topLevelItemCount(), 2);
    const QStringList file = Row(list->topLevelItem(0));
    QCOMPARE(file.mid(0, 3), (QStringList{"note", "", ""}));
    QVERIFY2(file[3].contains(QStringLiteral("compact reclaims them")), qPrintable(file[3]));
    const QStringList row = Row(list->topLevelItem(1));
    QCOMPARE(row.mid(0, 3), (QStringList{"error", "5", "(1, 1)"}));
    QVERIFY2(row[3].startsWith(QStringLiteral("Length 5 is not a multiple of 7")),
             qPrintable(row[3]));
    QCOMPARE(Child<QLabel>(form, "Summary")->text(),
             QStringLiteral("1 error, 0 warnings, 1 note."));

    // A map that is not there: said once, and the old list goes.
    Child<QLineEdit>(form, "MapPath")->setText(QString::fromStdString(dir.File("none.mul")));
    QTest::mouseClick(Child<QPushButton>(form, "VerifyButton"), Qt::LeftButton);
    QCOMPARE(sink.Shown().size(), 1);
    QVERIFY2(sink.Shown()[0].contains(QString::fromStdString(dir.File("none.mul"))),
             qPrintable(sink.Shown()[0]));
    QCOMPARE(list->topLevelItemCount(), 0);
  }

  // The tile data of the field gives the item count the statics' ids are checked against; one of
  // no layout is refused, naming it.
  void checksStaticIdsAgainstTheTileDataGiven() {
    TempDir dir;
    WriteBytes(dir.File("map.mul"), std::vector<std::byte>(12 * 196));
    std::vector<std::byte> index;
    for (int block = 0; block < 12; ++block) {
      const auto entry = block == 5 ? Entry(0, 7) : Entry(-1, 0);
      index.insert(index.end(), entry.begin(), entry.end());
    }
    WriteBytes(dir.File("staidx.mul"), index);
    // One static of id 64 at (1, 2) of its block.
    WriteBytes(dir.File("statics.mul"), {std::byte{64}, std::byte{0}, std::byte{1}, std::byte{2},
                                         std::byte{0}, std::byte{0}, std::byte{0}});
    // 64 items in the older layout.
    MakeSparseFile(dir.File("items.mul"), 512 * (4 + 32 * 26) + 2 * (4 + 32 * 37));

    RecordingSink sink;
    ui::TVerifyForm form(nullptr, sink);
    form.SetPaths(QString::fromStdString(dir.File("map.mul")),
                  QString::fromStdString(dir.File("staidx.mul")),
                  QString::fromStdString(dir.File("statics.mul")));
    Child<QLineEdit>(form, "MapHeight")->setText(QStringLiteral("32"));
    Child<QLineEdit>(form, "TileDataPath")->setText(QString::fromStdString(dir.File("items.mul")));
    QTest::mouseClick(Child<QPushButton>(form, "VerifyButton"), Qt::LeftButton);
    QCOMPARE(sink.Shown(), QStringList());
    const auto* list = Child<QTreeWidget>(form, "Findings");
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(Row(list->topLevelItem(0)),
             (QStringList{"warning", "5", "(1, 1)",
                          "The static at cell (9, 10) has id 0x40 (64), past the 64 items the "
                          "tile data knows."}));

    MakeSparseFile(dir.File("odd.mul"), 1000);
    Child<QLineEdit>(form, "TileDataPath")->setText(QString::fromStdString(dir.File("odd.mul")));
    QTest::mouseClick(Child<QPushButton>(form, "VerifyButton"), Qt::LeftButton);
    QCOMPARE(sink.Shown().size(), 1);
    QVERIFY2(sink.Shown()[0].contains(QString::fromStdString(dir.File("odd.mul"))),
             qPrintable(sink.Shown()[0]));
    QCOMPARE(list->topLevelItemCount(), 0);
  }

  // A map picked brings the statics files of its number along, or empties them when it has none,
  // so that no statics of another map are checked against its geometry. A cancel changes nothing.
  // A label with a letter to press leads to its field; one without a buddy would show the
  // ampersand instead of underlining the letter.
  void everyFieldHasALabelWithALetter() {
    RecordingSink sink;
    ui::TVerifyForm form(nullptr, sink);
    QStringList reached;
    for (const QLabel* label : form.findChildren<QLabel*>()) {
      if (!label->text().contains(QLatin1Char('&'))) continue;
      QVERIFY2(label->buddy() != nullptr, qPrintable(label->text()));
      reached << label->buddy()->objectName();
    }
    reached.sort();
    QStringList fields{"MapPath", "StaidxPath", "StaticsPath", "MapHeight", "TileDataPath"};
    fields.sort();
    QCOMPARE(reached, fields);
  }

  void thePickersFillTheirFields() {
    TempDir dir;
    const auto path = [&](const char* name) { return QString::fromStdString(dir.File(name)); };
    for (const char* name : {"map2.mul", "staidx2.mul", "statics2.mul", "other.mul"}) {
      WriteBytes(dir.File(name), std::vector<std::byte>(1));
    }
    ScriptedChooser chooser;
    RecordingSink sink;
    ui::TVerifyForm form(nullptr, sink);
    auto* map = Child<QLineEdit>(form, "MapPath");
    auto* staidx = Child<QLineEdit>(form, "StaidxPath");
    auto* statics = Child<QLineEdit>(form, "StaticsPath");

    chooser.Answer(path("map2.mul"));
    QTest::mouseClick(Child<QPushButton>(form, "MapBrowse"), Qt::LeftButton);
    QCOMPARE(map->text(), path("map2.mul"));
    QCOMPARE(staidx->text(), path("staidx2.mul"));
    QCOMPARE(statics->text(), path("statics2.mul"));

    chooser.Answer(path("other.mul"));
    QTest::mouseClick(Child<QPushButton>(form, "StaticsBrowse"), Qt::LeftButton);
    QCOMPARE(statics->text(), path("other.mul"));
    chooser.Cancel();
    QTest::mouseClick(Child<QPushButton>(form, "StaidxBrowse"), Qt::LeftButton);
    QCOMPARE(staidx->text(), path("staidx2.mul"));

    chooser.Answer(path("other.mul"));
    QTest::mouseClick(Child<QPushButton>(form, "MapBrowse"), Qt::LeftButton);
    QCOMPARE(map->text(), path("other.mul"));
    QCOMPARE(staidx->text(), QString());
    QCOMPARE(statics->text(), QString());
    QCOMPARE(chooser.Asked(),
             (QStringList{"open Ultima Online MAP (*.mul *.uop)", "open Statics MUL (*.mul)",
                          "open Staidx MUL (*.mul)", "open Ultima Online MAP (*.mul *.uop)"}));
    // Each dialog says what it picks: the static index and the statics are no maps.
    QCOMPARE(chooser.Titles(), (QStringList{"Choose the map", "Choose the statics file",
                                            "Choose the static index file", "Choose the map"}));
    chooser.Cancel();
    QTest::mouseClick(Child<QPushButton>(form, "TileDataBrowse"), Qt::LeftButton);
    QCOMPARE(chooser.Titles().last(), QStringLiteral("Choose the tile data file"));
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
    ui::TVerifyForm form(nullptr, sink);
    ExpectUnopenableFileNamedWithReason(form, sink, dir, "VerifyButton", field, name, error);
  }
};

}  // namespace quorvane::test

QTEST_MAIN(quorvane::test::TVerifyFormTest)
#include "tverifyform_test.moc"
