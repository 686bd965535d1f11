#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "copy/copyrequest.hpp"
#include "core/errors.hpp"
#include "core/filelock.hpp"
#include "core/layout.hpp"
#include "support/controls.hpp"
#include "support/fixtures.hpp"
#include "support/programfolder.hpp"
#include "support/recordingprogress.hpp"
#include "support/recordingsink.hpp"
#include "support/staticspair.hpp"
#include "ui/tprubehform.hpp"
#include "ui/tquorvaneform.hpp"

namespace quorvane::test {

using ui::TPrubehForm;
using ui::TQuorvaneForm;

namespace {

// Small maps of 4 x 4 blocks (32 x 32 cells) that no table knows, copied with custom heights.
constexpr int Blocks = 4;
constexpr int Cells = Blocks * 8;

// A window over two small maps with everything a map copy needs, but the mode and the region.
struct CopySetup {
  ProgramFolder folder;
  RecordingSink sink;
  RecordingProgress progress;
  std::vector<std::byte> source = PatternMap(Blocks, Blocks, 11);
  std::vector<std::byte> destination = PatternMap(Blocks, Blocks, 22);
  std::unique_ptr<TQuorvaneForm> form;

  CopySetup() {
    WriteBytes(Path("src.mul"), source);
    WriteBytes(Path("dst.mul"), destination);
    OpenWindow();
  }

  void OpenWindow() {
    form = std::make_unique<TQuorvaneForm>(folder.Places(), sink);
    form->SetProgressWindows(&progress);
    Edit("ZdrojCesta", folder.File("src.mul"));
    Edit("CilCesta", folder.File("dst.mul"));
    Edit("SCMapY", QString::number(Cells));
    Edit("DCMapY", QString::number(Cells));
    Tick("CheckBox2");
  }

  std::string Path(const char* name) const { return folder.File(name).toStdString(); }
  QLineEdit* Field(const char* name) const { return Child<QLineEdit>(*form, name); }
  void Edit(const char* name, const QString& text) const { Field(name)->setText(text); }
  // click() rather than a simulated mouse: the window may be shown or not.
  void Tick(const char* name) const { Child<QCheckBox>(*form, name)->click(); }
  void Mode(int item) const {
    const QByteArray name = "TypKopirovani" + QByteArray::number(item);
    Child<QRadioButton>(*form, name.constData())->click();
  }
  void Region(int x1, int y1, int x2, int y2, int destX, int destY) const {
    Edit("ZAX", QString::number(x1));
    Edit("ZAY", QString::number(y1));
    Edit("ZBX", QString::number(x2));
    Edit("ZBY", QString::number(y2));
    Edit("CAX", QString::number(destX));
    Edit("CAY", QString::number(destY));
  }
  // The window shown, keeping the altitudes, over the region (0, 0)-(last, last) put at (0, 0).
  void ShownForACopyUpTo(int last) const {
    form->show();
    Mode(0);
    Region(0, 0, last, last, 0, 0);
  }
  // Map and statics, in memory or directly, over block columns 1 and 2, rows 0 to 2, put one
  // block row down.
  void WithStatics(const StaticsPair& fromStatics, const StaticsPair& toStatics,
                   bool wholeFile) const;
  QPushButton* Copy() const { return Child<QPushButton>(*form, "Kopirovat"); }
  void PressCopy() const { Copy()->click(); }
};

// The destination as the copy should leave it: the region's cells from the source, every other
// byte (block headers included) as it was.
std::vector<std::byte> Expected(const CopySetup& s, int x1, int y1, int x2, int y2, int destX,
                                int destY, const std::function<Cell(Cell)>& adjust) {
  std::vector<std::byte> expected = s.destination;
  for (int x = x1; x <= x2; ++x) {
    for (int y = y1; y <= y2; ++y) {
      SetCell(expected, destX + x - x1, destY + y - y1, Blocks,
              adjust(CellAt(s.source, x, y, Blocks)));
    }
  }
  return expected;
}

// A static index of Blocks x Blocks entries and its statics, after `leading` bytes that no
// entry references: block (bx, by) holds (bx + by) % 3 records whose bytes follow from the salt
// and the block; a block without records is marked by Lookup -1 in even rows and by Length 0
// alone in odd ones. Every entry carries an Extra of its own.
StaticsPair BlockStatics(std::uint32_t salt, std::size_t leading = 0) {
  StaticsPair pair(Blocks, Blocks);
  pair.statics.resize(leading);
  for (int bx = 0; bx < Blocks; ++bx) {
    for (int by = 0; by < Blocks; ++by) {
      const auto records = static_cast<std::uint32_t>((bx + by) % 3);
      const std::int32_t lookup = records == 0 && by % 2 == 0
                                      ? StaticIndexEntryLayout::NoStatics
                                      : static_cast<std::int32_t>(pair.statics.size());
      pair.SetEntry(bx, by, {lookup, 0, 0xE0000000u + static_cast<std::uint32_t>(bx * 16 + by)});
      if (records > 0) pair.Fill(bx, by, records, salt + static_cast<std::uint32_t>(bx * 16 + by));
    }
  }
  return pair;
}

// The pair with every record's x and y moved onto its block's 8x8 cells.
StaticsPair OnTheirCells(StaticsPair pair) {
  for (std::size_t at = 0; at + TStaticRecLayout::Size <= pair.statics.size();
       at += TStaticRecLayout::Size) {
    pair.statics[at + TStaticRecLayout::XOffset] &= std::byte{7};
    pair.statics[at + TStaticRecLayout::YOffset] &= std::byte{7};
  }
  return pair;
}

void CopySetup::WithStatics(const StaticsPair& fromStatics, const StaticsPair& toStatics,
                            bool wholeFile) const {
  fromStatics.Write(Path("srcidx.mul"), Path("srcstatics.mul"));
  toStatics.Write(Path("dstidx.mul"), Path("dststatics.mul"));
  Edit("ZCestaStaidx", folder.File("srcidx.mul"));
  Edit("ZCestaStatics", folder.File("srcstatics.mul"));
  Edit("CCestaStaidx", folder.File("dstidx.mul"));
  Edit("CCestaStatics", folder.File("dststatics.mul"));
  Tick("CheckBox1");
  if (!wholeFile) Tick("CheckBox3");
  Mode(0);
  Region(8, 0, 23, 23, 8, 8);
}

// The rows of a test that runs in memory and directly in the files.
void BothModes() {
  QTest::addColumn<bool>("wholeFile");
  QTest::newRow("files in memory") << true;
  QTest::newRow("directly in the files") << false;
}

}  // namespace

class CopyWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void refusals_data() {
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("errorBox");
    const auto row = [](const char* name, const QStringList& edits, const char* message,
                        bool errorBox = false) {
      QTest::newRow(name) << edits << QString::fromLatin1(message) << errorBox;
    };
    row("red map path", {"CilCesta=missing.mul"}, "Some coordinates are wrong!");
    row("red source path", {"ZdrojCesta="}, "Some coordinates are wrong!");
    row("Z1 below -128", {"CAZ1=-129"}, "Z altitude must be between -128 and 127!");
    row("Z2 above 127", {"CAZ2=128"}, "Z altitude must be between -128 and 127!");
    row("Z bounds in keep mode too", {"mode=0", "CAZ1=200"},
        "Z altitude must be between -128 and 127!");
    row("unknown source", {"SCMapY=0"}, "Cannot copy from unknown source map!");
    row("unknown destination", {"DCMapY=0"}, "Cannot copy from unknown destination map!");
    row("X1 after X2", {"ZAX=10", "ZBX=9"}, "X1 and Y1 cannot be bigger than X2 and Y2!");
    row("Y1 after Y2", {"ZAY=10", "ZBY=9"}, "X1 and Y1 cannot be bigger than X2 and Y2!");
    row("all corners 0", {"ZAX=0", "ZAY=0", "ZBX=0", "ZBY=0"},
        "Coordinates X1,Y1,X2,Y2 cannot be 0!");
    row("custom height no number", {"SCMapY=abc"}, "'abc' is not a valid integer value.", true);
    row("altitude no number", {"CAZ2=--"}, "'--' is not a valid integer value.", true);
    row("region past the destination", {"CAX=20"},
        "Region does not fit into the destination map file.");
  }

  // Each refusal comes alone, COPY is enabled again and no file is opened.
  void refusals() {
    QFETCH(QStringList, edits);
    QFETCH(QString, message);
    QFETCH(bool, errorBox);
    CopySetup s;
    s.Mode(1);
    s.Region(0, 0, 15, 15, 1, 1);
    for (const QString& edit : edits) {
      const QStringList parts = edit.split('=');
      if (parts[0] == QLatin1String("mode")) {
        s.Mode(parts[1].toInt());
      } else if (parts.size() == 2) {
        s.Edit(parts[0].toLatin1().constData(), parts[1]);
      }
    }
    s.PressCopy();
    QCOMPARE(s.sink.Shown(), QStringList((errorBox ? "error: " : "message: ") + message));
    // The outcome line keeps the refusal, without the error box's full stop.
    QCOMPARE(Outcome(*s.form), errorBox ? message.chopped(1) : message);
    QVERIFY(s.Copy()->isEnabled());
    QVERIFY(!s.form->IsCopying());
    QCOMPARE(s.progress.WindowsOpened(), 0);
    QCOMPARE(ReadBytes(s.Path("dst.mul")), s.destination);
  }

  // A window that never had a mode picked keeps the altitudes: nothing asks for a mode.
  void aFirstCopyKeepsTheAltitudes() {
    CopySetup s;
    s.Region(0, 0, 15, 15, 1, 1);
    s.PressCopy();
    QCOMPARE(s.sink.Shown(), QStringList());
    QVERIFY(ReadBytes(s.Path("dst.mul")) ==
            Expected(s, 0, 0, 15, 15, 1, 1, [](Cell c) { return c; }));
  }

  void nothingTickedDoesNothing() {
    CopySetup s;
    s.Tick("CheckBox2");
    s.Mode(0);
    s.Region(0, 0, 7, 7, 0, 0);
    s.PressCopy();
    QVERIFY(s.sink.Shown().isEmpty());
    QCOMPARE(s.progress.WindowsOpened(), 0);
    QVERIFY(s.Copy()->isEnabled());
    QCOMPARE(
        Outcome(*s.form),
        QStringLiteral("Nothing was copied: neither \"Copy map\" nor \"Copy statics\" is ticked"));
  }

  void mapCopyThroughTheWindow_data() { BothModes(); }

  void mapCopyThroughTheWindow() {
    QFETCH(bool, wholeFile);
    CopySetup s;
    if (!wholeFile) s.Tick("CheckBox3");
    s.Mode(0);
    s.Region(3, 5, 20, 17, 7, 2);
    bool disabledWhileCopying = true;
    s.progress.onMessages = [&] {
      disabledWhileCopying = disabledWhileCopying && !s.Copy()->isEnabled() && s.form->IsCopying();
      // The window answers while the copy runs; the request was taken before.
      s.Edit("ZAX", QStringLiteral("0"));
      s.Edit("CAX", QStringLiteral("30"));
    };
    s.PressCopy();
    QVERIFY(s.sink.Shown().isEmpty());
    QVERIFY(disabledWhileCopying);
    QVERIFY(s.Copy()->isEnabled());
    QVERIFY(!s.progress.Of("messages").empty());
    QCOMPARE(s.progress.OpenWindows(), 0);
    QVERIFY(ReadBytes(s.Path("dst.mul")) ==
            Expected(s, 3, 5, 20, 17, 7, 2, [](Cell c) { return c; }));
    QCOMPARE(ReadBytes(s.Path("src.mul")), s.source);
    // 18 columns of 13 cells; no skip list, so nothing is said of skipped tiles.
    QCOMPARE(Outcome(*s.form), QStringLiteral("Copied 234 cells into dst.mul in # s"));
  }

  void fixedAltitudeAndSkipList() {
    CopySetup s;
    const std::uint16_t skipped = CellAt(s.source, 4, 4, Blocks).tile;
    s.folder.Write("definitions.ini",
                   "[Other]\nMap=1\n[Rocks]\nMap=" + QByteArray::number(skipped) + "\n");
    // The list is read at start; a new window offers it.
    s.OpenWindow();
    auto* skip = Child<QComboBox>(*s.form, "PreskocitID");
    skip->setCurrentIndex(1);
    QCOMPARE(skip->currentText(), QStringLiteral("Rocks"));
    s.Mode(1);
    s.Edit("CAZ1", QStringLiteral("-7"));
    s.Edit("CAZ2", QStringLiteral("-7"));
    s.Region(0, 0, 31, 31, 0, 0);
    s.PressCopy();
    QCOMPARE(s.sink.Shown(), QStringList());

    std::vector<std::byte> expected = s.destination;
    int left = 0;
    for (int x = 0; x < Cells; ++x) {
      for (int y = 0; y < Cells; ++y) {
        const Cell from = CellAt(s.source, x, y, Blocks);
        if (from.tile != skipped) {
          SetCell(expected, x, y, Blocks, {from.tile, -7});
        } else {
          ++left;
        }
      }
    }
    QVERIFY(ReadBytes(s.Path("dst.mul")) == expected);
    QVERIFY(left > 0);
    QCOMPARE(Outcome(*s.form),
             QStringLiteral("Copied 1,024 cells (%1 skipped) into dst.mul in # s").arg(left));
  }

  // Map cells and statics in one COPY, the way a user copies a region of a facet.
  void mapAndStaticsThroughTheWindow_data() { BothModes(); }

  void mapAndStaticsThroughTheWindow() {
    QFETCH(bool, wholeFile);
    CopySetup s;
    const StaticsPair source = BlockStatics(0x100);
    const StaticsPair destination = BlockStatics(0x800, 5);
    s.WithStatics(source, destination, wholeFile);
    s.PressCopy();
    QCOMPARE(s.sink.Shown(), QStringList());
    QVERIFY(s.Copy()->isEnabled());
    QCOMPARE(s.progress.OpenWindows(), 0);

    QVERIFY(ReadBytes(s.Path("dst.mul")) ==
            Expected(s, 8, 0, 23, 23, 8, 8, [](Cell c) { return c; }));

    // Each copied block is appended in column order; every other entry keeps its place, and
    // the repair marks every empty one.
    StaticsPair expected = destination;
    for (int bx = 1; bx <= 2; ++bx) {
      for (int by = 0; by <= 2; ++by) {
        const std::vector<std::byte> records = source.Records(bx, by);
        StaticIndexEntry entry = expected.Entry(bx, by + 1);
        entry.lookup = static_cast<std::int32_t>(expected.statics.size());
        entry.length = static_cast<std::uint32_t>(records.size());
        expected.statics.insert(expected.statics.end(), records.begin(), records.end());
        expected.SetEntry(bx, by + 1, entry);
      }
    }
    for (int bx = 0; bx < Blocks; ++bx) {
      for (int by = 0; by < Blocks; ++by) {
        StaticIndexEntry entry = expected.Entry(bx, by);
        if (entry.length == 0) entry.lookup = StaticIndexEntryLayout::NoStatics;
        expected.SetEntry(bx, by, entry);
      }
    }
    QVERIFY(ReadBytes(s.Path("dststatics.mul")) == expected.statics);
    QVERIFY(ReadBytes(s.Path("dstidx.mul")) == expected.index);
    QCOMPARE(ReadBytes(s.Path("srcidx.mul")), source.index);
    QCOMPARE(ReadBytes(s.Path("srcstatics.mul")), source.statics);
    // 16 x 24 cells; block columns 1 and 2, rows 0 to 2.
    QCOMPARE(Outcome(*s.form),
             QStringLiteral("Copied 384 cells and 6 statics blocks into dst.mul in # s"));
  }

  // A statics copy whose map and statics files lie in different folders asks first; No writes
  // nothing, Yes copies, and the outcome line names the folders either way.
  void filesOfOneSideInTwoFolders_data() {
    QTest::addColumn<QString>("moved");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("statics");
    QTest::addColumn<QString>("split");
    QTest::newRow("source map") << "src.mul"
                                << "ZdrojCesta" << true
                                << "source: src.mul in @/other; srcidx.mul and srcstatics.mul in @";
    QTest::newRow("destination map")
        << "dst.mul"
        << "CilCesta" << true
        << "destination: dst.mul in @/other; dstidx.mul and dststatics.mul in @";
    QTest::newRow("destination statics")
        << "dststatics.mul"
        << "CCestaStatics" << true
        << "destination: dst.mul and dstidx.mul in @; dststatics.mul in @/other";
    // A map copy alone takes nothing from the statics fields.
    QTest::newRow("map alone") << "dst.mul"
                               << "CilCesta" << false << "";
  }

  void filesOfOneSideInTwoFolders() {
    QFETCH(QString, moved);
    QFETCH(QString, field);
    QFETCH(bool, statics);
    QFETCH(QString, split);
    CopySetup s;
    s.WithStatics(BlockStatics(0x100), BlockStatics(0x800, 5), true);
    if (!statics) s.Tick("CheckBox1");
    QDir().mkpath(s.folder.File("other"));
    QVERIFY(QFile::rename(s.folder.File(moved), s.folder.File("other/" + moved)));
    s.Edit(field.toLatin1().constData(), s.folder.File("other/" + moved));
    split.replace(QLatin1Char('@'),
                  QDir::toNativeSeparators(QFileInfo(s.folder.File("src.mul")).absolutePath()));
    const auto path = [&](const QString& name) {
      return s.folder.File(name == moved ? "other/" + name : name).toStdString();
    };
    const std::string written[] = {path("dst.mul"), path("dstidx.mul"), path("dststatics.mul")};
    std::vector<std::vector<std::byte>> before;
    for (const std::string& file : written) before.push_back(ReadBytes(file));
    const QString question = QStringLiteral(
                                 "question: The files of one side are not in one folder: %1.\n"
                                 "Copy anyway?")
                                 .arg(split);

    s.sink.SetAnswer(false);
    s.PressCopy();
    if (split.isEmpty()) {
      QCOMPARE(s.sink.Shown(), QStringList());
      QCOMPARE(Outcome(*s.form), QStringLiteral("Copied 384 cells into dst.mul in # s"));
      QVERIFY(ReadBytes(written[0]) != before[0]);
      return;
    }
    QCOMPARE(s.sink.Shown(), QStringList(question));
    for (std::size_t i = 0; i < std::size(written); ++i) {
      QVERIFY2(ReadBytes(written[i]) == before[i], written[i].c_str());
    }
    QCOMPARE(Outcome(*s.form),
             "Nothing was copied: the files of one side are not in one folder (" + split + ")");

    s.sink.Clear();
    s.sink.SetAnswer(true);
    s.PressCopy();
    QCOMPARE(s.sink.Shown(), QStringList(question));
    QVERIFY(ReadBytes(written[0]) != before[0]);
    QVERIFY(ReadBytes(written[2]) != before[2]);
    QCOMPARE(Outcome(*s.form),
             "Copied 384 cells and 6 statics blocks into dst.mul in # s (" + split + ")");
  }

  // Statics copies leave the records they replace behind; once those are more than half of the
  // destination's statics file, the outcome line says where to get the room back.
  void compactIsSuggested_data() {
    QTest::addColumn<int>("leftBehind");
    QTest::addColumn<bool>("suggested");
    // The destination holds 105 bytes of records after the bytes no entry uses; the copy appends
    // 42 and leaves the 42 it replaced behind: with 63 unused bytes before, half is unused after.
    QTest::newRow("a few old records") << 0 << false;
    QTest::newRow("exactly half") << 63 << false;
    QTest::newRow("more than half") << 64 << true;
  }

  void compactIsSuggested() {
    QFETCH(int, leftBehind);
    QFETCH(bool, suggested);
    CopySetup s;
    s.WithStatics(BlockStatics(0x100), BlockStatics(0x800, static_cast<std::size_t>(leftBehind)),
                  true);
    s.PressCopy();
    QCOMPARE(s.sink.Shown(), QStringList());
    QString expected = QStringLiteral("Copied 384 cells and 6 statics blocks into dst.mul in # s");
    if (suggested) {
      expected += QStringLiteral(
          "; more than half of dststatics.mul is records no block uses any more: Tools → Compact "
          "statics gives the room back");
    }
    QCOMPARE(Outcome(*s.form), expected);
  }

  // Undo would take back files the copy is still writing: it is off until the copy ends.
  void undoIsOffWhileACopyRuns() {
    CopySetup s;
    s.Region(0, 0, 7, 7, 0, 0);
    auto* undo = Child<QAction>(*s.form, "VratitPrikaz");
    std::optional<bool> during;
    s.form->SetCopyRunner(
        [&](const CopyRequest&, ProgressWindows&, Backups*) { during = undo->isEnabled(); });
    QVERIFY(undo->isEnabled());
    s.PressCopy();
    QCOMPARE(during, std::optional<bool>(false));
    QVERIFY(undo->isEnabled());
    // A copy that ends by an error gives it back too.
    s.form->SetCopyRunner(
        [&](const CopyRequest&, ProgressWindows&, Backups*) { throw IoError("disk gone"); });
    s.PressCopy();
    QVERIFY(undo->isEnabled());
  }

  // The engine gets the way statics move and the cell way's two ticks only where they apply; a
  // choice that is off gives its default.
  void staticsChoicesReachTheRequest_data() {
    QTest::addColumn<bool>("copyStatics");
    QTest::addColumn<bool>("byCell");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("follow");
    QTest::addColumn<bool>("sentByCell");
    QTest::addColumn<bool>("sentKeep");
    QTest::addColumn<bool>("sentFollow");
    QTest::newRow("cell by cell as the ticks start")
        << true << true << false << true << true << false << true;
    QTest::newRow("cell by cell, keeping, not following")
        << true << true << true << false << true << true << false;
    QTest::newRow("whole blocks, the cell way's ticks changed before")
        << true << false << true << false << false << false << true;
    QTest::newRow("map alone, the cell way chosen before")
        << false << true << true << false << false << false << true;
  }

  void staticsChoicesReachTheRequest() {
    QFETCH(bool, copyStatics);
    QFETCH(bool, byCell);
    QFETCH(bool, keep);
    QFETCH(bool, follow);
    QFETCH(bool, sentByCell);
    QFETCH(bool, sentKeep);
    QFETCH(bool, sentFollow);
    CopySetup s;
    // The cell way refuses records off their block's cells, which the random fill makes.
    s.WithStatics(OnTheirCells(BlockStatics(0x100)), OnTheirCells(BlockStatics(0x800)), true);
    // The ticks can be set only in the cell way; the row's way and statics tick come after.
    Child<QRadioButton>(*s.form, "ZpusobStatiky1")->click();
    if (keep) s.Tick("PonechatStatiku");
    if (!follow) s.Tick("StatikaSTerenem");
    if (!byCell) Child<QRadioButton>(*s.form, "ZpusobStatiky0")->click();
    if (!copyStatics) s.Tick("CheckBox1");
    std::optional<CopyRequest> ran;
    s.form->SetCopyRunner(
        [&](const CopyRequest& request, ProgressWindows&, Backups*) { ran = request; });
    s.PressCopy();
    QCOMPARE(s.sink.Shown(), QStringList());
    QVERIFY(ran.has_value());
    QCOMPARE(ran->copyStatics, copyStatics);
    QCOMPARE(ran->staticsBy == StaticsWay::ByCell, sentByCell);
    QCOMPARE(ran->keepDestStatics, sentKeep);
    QCOMPARE(ran->staticsFollowLand, sentFollow);
    QCOMPARE(ran->destStaticsPath, s.Path("dststatics.mul"));
    QCOMPARE(ran->x1, 8);
    QCOMPARE(ran->destY, 8);
    QCOMPARE(ReadBytes(s.Path("dst.mul")), s.destination);

    // Without a runner of its own the window copies again.
    s.form->SetCopyRunner({});
    s.PressCopy();
    QCOMPARE(s.sink.Shown(), QStringList());
    QVERIFY(ReadBytes(s.Path("dst.mul")) != s.destination);
  }

  // Edit -> "Undo last command" takes a COPY back: every destination file it changed comes back
  // from its backup, whether it was replaced whole or changed in place.
  void copyIsUndone_data() { BothModes(); }

  void copyIsUndone() {
    QFETCH(bool, wholeFile);
    CopySetup s;
    s.WithStatics(BlockStatics(0x100), BlockStatics(0x800, 5), wholeFile);
    QVERIFY(Child<QAction>(*s.form, "Zalohovat")->isChecked());
    const char* const changed[] = {"dst.mul", "dstidx.mul", "dststatics.mul"};
    std::vector<std::vector<std::byte>> before;
    for (const char* name : changed) before.push_back(ReadBytes(s.Path(name)));
    s.PressCopy();
    QCOMPARE(s.sink.Shown(), QStringList());
    for (std::size_t i = 0; i < before.size(); ++i) {
      QVERIFY2(ReadBytes(s.Path(changed[i])) != before[i], changed[i]);
      QVERIFY2(ReadBytes(s.Path(changed[i]) + ".bak") == before[i], changed[i]);
    }

    Child<QAction>(*s.form, "VratitPrikaz")->trigger();
    QCOMPARE(s.sink.Shown().size(), 2);
    for (const char* name : changed)
      QVERIFY2(s.sink.Shown()[0].contains(s.folder.File(name)), name);
    QCOMPARE(s.sink.Shown()[1],
             QStringLiteral("message: The files of the last command were put back."));
    for (std::size_t i = 0; i < before.size(); ++i) {
      QVERIFY2(ReadBytes(s.Path(changed[i])) == before[i], changed[i]);
      QVERIFY2(!QFileInfo::exists(s.folder.File(changed[i]) + ".bak"), changed[i]);
    }
  }

  // Statics alone are told by the statics file they went into; a region that starts inside a
  // block counts that block whole.
  void outcomeOfAStaticsCopyAlone() {
    CopySetup s;
    const StaticsPair source = BlockStatics(0x10);
    const StaticsPair destination = BlockStatics(0x80);
    WriteBytes(s.Path("srcidx.mul"), source.index);
    WriteBytes(s.Path("srcstatics.mul"), source.statics);
    WriteBytes(s.Path("dstidx.mul"), destination.index);
    WriteBytes(s.Path("dststatics.mul"), destination.statics);
    s.Edit("ZCestaStaidx", s.folder.File("srcidx.mul"));
    s.Edit("ZCestaStatics", s.folder.File("srcstatics.mul"));
    s.Edit("CCestaStaidx", s.folder.File("dstidx.mul"));
    s.Edit("CCestaStatics", s.folder.File("dststatics.mul"));
    s.Tick("CheckBox2");  // no map
    s.Tick("CheckBox1");
    s.Mode(0);
    s.Region(0, 8, 15, 8, 16, 0);
    s.PressCopy();
    QCOMPARE(s.sink.Shown(), QStringList());
    QCOMPARE(Outcome(*s.form),
             QStringLiteral("Copied 2 statics blocks into dststatics.mul in # s"));

    // The next command's outcome replaces it, a refusal too.
    s.Edit("ZAX", QStringLiteral("9"));
    s.Edit("ZBX", QStringLiteral("8"));
    s.PressCopy();
    QCOMPARE(Outcome(*s.form), QStringLiteral("X1 and Y1 cannot be bigger than X2 and Y2!"));
  }

  // The progress windows the user sees let events through: the window answers while the copy
  // runs, and every progress window is gone when it ends.
  void realProgressWindows() {
    CopySetup s;
    s.form->SetProgressWindows(nullptr);
    s.ShownForACopyUpTo(31);
    const auto progressWindows = [] {
      int count = 0;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<TPrubehForm*>(w) != nullptr && w->isVisible()) ++count;
      }
      return count;
    };
    int ticks = 0;
    int seen = 0;
    QTimer timer;
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, [&] {
      ++ticks;
      seen = std::max(seen, progressWindows());
    });
    timer.start();
    s.PressCopy();
    timer.stop();
    QVERIFY(ticks > 0);
    QCOMPARE(seen, 1);
    QCOMPARE(progressWindows(), 0);
    QCOMPARE(s.sink.Shown(), QStringList());
    QVERIFY(ReadBytes(s.Path("dst.mul")) ==
            Expected(s, 0, 0, 31, 31, 0, 0, [](Cell c) { return c; }));
    // The two seconds the finished window stays on screen are no part of the work.
    const QString outcome = Child<QLabel>(*s.form, "Vysledek")->text();
    QVERIFY2(outcome.startsWith(QStringLiteral("Copied 1,024 cells into dst.mul in ")),
             qPrintable(outcome));
    QVERIFY2(outcome.section(' ', -2, -2).toDouble() < 1.5, qPrintable(outcome));
  }

  // A long outcome leaves the window as wide as it was: the line ends in an ellipsis and its
  // tooltip holds it whole; a line that fits has no tooltip.
  void longOutcomeKeepsTheWindow_data() {
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<bool>("fits");
    QTest::newRow("short") << 8 << true;
    QTest::newRow("a little too long") << 50 << false;
    QTest::newRow("longer than the screen is wide") << 200 << false;
  }

  void longOutcomeKeepsTheWindow() {
    QFETCH(int, nameLength);
    QFETCH(bool, fits);
    CopySetup s;
    const QString name = QString(nameLength - 4, QLatin1Char('d')) + QStringLiteral(".mul");
    QFile::rename(s.folder.File("dst.mul"), s.folder.File(name));
    s.Edit("CilCesta", s.folder.File(name));
    s.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
    const QSize before = s.form->size();
    s.Mode(0);
    s.Region(0, 0, 7, 7, 0, 0);
    s.PressCopy();
    QApplication::processEvents();
    auto* outcome = Child<QLabel>(*s.form, "Vysledek");
    QCOMPARE(Outcome(*s.form), QStringLiteral("Copied 64 cells into %1 in # s").arg(name));
    QCOMPARE(s.form->size(), before);
    const bool whole = outcome->contentsRect().width() >=
                       outcome->fontMetrics().horizontalAdvance(outcome->text());
    QCOMPARE(whole, fits);
    QCOMPARE(outcome->toolTip(), fits ? QString() : outcome->text());
  }

  // A file that cannot be opened ends the command, not the program: the report names the
  // operation, the file and the system's reason, and the window keeps everything typed.
  void fileThatCannotBeOpened() {
    struct Case {
      const char* what;
      std::function<void(const CopySetup&)> spoil;
      QString reason;
    };
    const Case cases[] = {
        {"missing",
         [](const CopySetup& s) { QFile::remove(s.folder.File("dst.mul")); },  // still green
         QString::fromStdString(MissingFileReason())},
        {"write-protected",
         [](const CopySetup& s) {
           QFile::setPermissions(s.folder.File("dst.mul"),
                                 QFileDevice::ReadOwner | QFileDevice::ReadGroup);
         },
         QStringLiteral("Permission denied")},
    };
    for (const Case& c : cases) {
      CopySetup s;
      s.form->show();
      s.Tick("CheckBox3");  // directly in the files
      s.Mode(0);
      s.Region(0, 0, 7, 7, 0, 0);
      c.spoil(s);
      s.PressCopy();
      QCOMPARE(s.sink.Shown().size(), 1);
      // Root is refused only by the write protection itself, and told so.
      QVERIFY2(s.sink.Shown()[0].startsWith(
                   "message: Error detected :\r\nRead destination map\r\nFile : " +
                   s.folder.File("dst.mul") + "\r\n" + c.reason),
               qPrintable(s.sink.Shown()[0]));
      QVERIFY2(s.form->isVisible(), c.what);
      QVERIFY(s.Copy()->isEnabled());
      QCOMPARE(s.Field("CilCesta")->text(), s.folder.File("dst.mul"));
      QCOMPARE(s.Field("ZBX")->text(), QStringLiteral("7"));
      QCOMPARE(ReadBytes(s.Path("src.mul")), s.source);
    }
  }

  // The window's COPY takes the same locks as the command line: while another command holds
  // the destination's folder, it is refused, changes nothing, and can be pressed again.
  void filesAnotherCommandHolds() {
    CopySetup s;
    s.ShownForACopyUpTo(7);
    {
      CommandLocks other;
      other.ForWriting(s.Path("dst.mul"));
      s.PressCopy();
    }
    QCOMPARE(s.sink.Shown().size(), 1);
    QVERIFY2(s.sink.Shown()[0].startsWith("error: \"" + s.folder.File("dst.mul") +
                                          "\" is in use by another command"),
             qPrintable(s.sink.Shown()[0]));
    QCOMPARE(ReadBytes(s.Path("dst.mul")), s.destination);
    QVERIFY(s.Copy()->isEnabled());

    s.PressCopy();
    QCOMPARE(s.sink.Shown().size(), 1);
    QVERIFY(ReadBytes(s.Path("dst.mul")) ==
            Expected(s, 0, 0, 7, 7, 0, 0, [](Cell c) { return c; }));
  }

  // In memory a failed load is the platform's error: reported, and the window goes on.
  void failedLoadIsAnError() {
    CopySetup s;
    s.ShownForACopyUpTo(7);
    QFile::remove(s.folder.File("src.mul"));
    s.PressCopy();
    QCOMPARE(s.sink.Shown().size(), 1);
    QVERIFY(s.sink.Shown()[0].startsWith(QStringLiteral("error: ")));
    QVERIFY(s.sink.Shown()[0].contains(s.folder.File("src.mul")));
    QVERIFY(s.sink.Shown()[0].endsWith('.'));
    QCOMPARE("error: " + Outcome(*s.form) + ".", s.sink.Shown()[0]);
    QVERIFY(s.form->isVisible());
    QVERIFY(s.Copy()->isEnabled());
    QCOMPARE(ReadBytes(s.Path("dst.mul")), s.destination);
  }

  // Closing the window while a COPY runs saves the paths at once; the copy finishes and only
  // then does the program end.
  void closingDuringACopy() {
    CopySetup s;
    s.ShownForACopyUpTo(31);
    bool closed = false;
    bool savedAtClose = false;
    bool copyReturned = false;
    s.progress.onMessages = [&] {
      if (closed) return;
      closed = true;
      s.form->close();
      savedAtClose = QFile::exists(s.folder.Places().settingsBesideProgram);
    };
    QTimer::singleShot(0, s.form.get(), [&] {
      s.PressCopy();
      copyReturned = true;
    });
    // Only the window's own request may end the program here.
    QApplication::setQuitOnLastWindowClosed(false);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(30'000);
    const int exitCode = QCoreApplication::exec();
    QApplication::setQuitOnLastWindowClosed(true);
    QCOMPARE(exitCode, 0);
    QVERIFY(closed);
    QVERIFY(savedAtClose);
    QVERIFY(copyReturned);
    QVERIFY(!s.form->isVisible());
    QVERIFY(s.sink.Shown().isEmpty());
    QVERIFY(ReadBytes(s.Path("dst.mul")) ==
            Expected(s, 0, 0, 31, 31, 0, 0, [](Cell c) { return c; }));
  }
};

}  // namespace quorvane::test

int RunCopyWindowTests(int argc, char** argv) {
  quorvane::test::CopyWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "copywindow_test.moc"
