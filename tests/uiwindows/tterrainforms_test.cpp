/*
 * Tests the terrain export and import windows against map, index and statics files in temporary
 * folders. Export writes the region's altitudes as an 8-bit picture holding z + 128 and its tiles
 * as a 16-bit picture, each carrying a Region text with the region's corners. Import reads such
 * pictures back, skips transparent pixels, raises the statics standing on a changed cell, keeps a
 * .bak of the map and records a command that undo reverses. Every refusal goes to the
 * RecordingSink and the window's Information label and leaves all files byte for byte. Browse
 * buttons are driven through a ScriptedChooser, and the main window's menu actions are checked by
 * ModalReader, which reads the modal window they open and closes it.
 */
#include "ui/tterrainforms.hpp"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/layout.hpp"
#include "support/controls.hpp"
#include "support/fixtures.hpp"
#include "support/programfolder.hpp"
#include "support/recordingsink.hpp"
#include "support/scriptedchooser.hpp"
#include "support/staticspair.hpp"
#include "support/terrainpng.hpp"
#include "ui/commandhistory.hpp"
#include "ui/tquorvaneform.hpp"

namespace quorvane::test {
namespace {

// 6 x 5 blocks, a size no table knows: the windows are given its height.
constexpr int Across = 6, PerColumn = 5;
// 48 cells across and 40 down; HeightText is the same 40 as text, given to each window as the
// map's height.
constexpr int Width = Across * 8, Height = PerColumn * 8;
const QString HeightText = QStringLiteral("40");

// Every cell differs from its neighbours, with land tiles only, so that a picture of it can go
// back in.
std::vector<std::byte> LandMap(std::uint32_t salt) {
  // PatternMap gives neighbouring cells different contents; the loop below changes only their
  // tiles.
  std::vector<std::byte> map = PatternMap(Across, PerColumn, salt);
  for (int x = 0; x < Width; ++x) {
    for (int y = 0; y < Height; ++y) {
      Cell c = CellAt(map, x, y, PerColumn);
      // Clears the two highest bits of every tile and keeps its altitude.
      c.tile &= 0x3FFF;
      SetCell(map, x, y, PerColumn, c);
    }
  }
  return map;
}

void Click(QWidget& window, const char* button) {
  QTest::mouseClick(Child<QPushButton>(window, button), Qt::LeftButton);
}

QString Information(QWidget& window) { return Child<QLabel>(window, "Information")->text(); }

// A statics record standing on cell (cx, cy) of its block at altitude z.
std::vector<std::byte> Record(int cx, int cy, int z) {
  // Zero-filled, so only the tile field, the offsets within the block and the altitude differ from
  // zero.
  std::vector<std::byte> r(TStaticRecLayout::Size, std::byte{0});
  WriteU16LE(r.data(), 0x0123);
  r[TStaticRecLayout::XOffset] = static_cast<std::byte>(cx);
  r[TStaticRecLayout::YOffset] = static_cast<std::byte>(cy);
  // Written as a signed byte, so a raised altitude must stay at most 127.
  WriteI8(r.data() + TStaticRecLayout::ZOffset, static_cast<std::int8_t>(z));
  return r;
}

// Reads what the first modal window shows in the named line edits and ticks, then closes it.
class ModalReader : public QObject {
 public:
  // The test's trigger blocks in the modal window's own event loop, so this timer, polling every
  // 10 ms, is what reads and closes it; the reader must exist before the action is triggered.
  explicit ModalReader(std::vector<const char*> names) : names_(std::move(names)) {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      // Nothing modal yet: the timer keeps polling.
      if (modal == nullptr) return;
      // The first entry is the window's class name, with its namespace, then one entry per name in
      // the order given.
      shown << QString::fromLatin1(modal->metaObject()->className());
      for (const char* name : names_) {
        if (const auto* field = modal->findChild<QLineEdit*>(QString::fromLatin1(name))) {
          shown << field->text();
        } else if (const auto* tick = modal->findChild<QCheckBox*>(QString::fromLatin1(name))) {
          shown << (tick->isChecked() ? QStringLiteral("ticked") : QStringLiteral("unticked"));
        } else {
          // Neither a line edit nor a tick box carries this name.
          shown << QStringLiteral("no ") + QString::fromLatin1(name);
        }
      }
      // Stopping before closing ensures each reader reads exactly one window.
      timer_.stop();
      // Closing ends the modal loop, so the trigger returns and the test can compare shown.
      modal->close();
    });
    timer_.start();
  }
  // What was read, filled only once a modal window has appeared.
  QStringList shown;

 private:
  std::vector<const char*> names_;
  QTimer timer_;
};

}  // namespace

class TTerrainFormsTest : public QObject {
  Q_OBJECT

 private slots:
  // An unaligned region: every pixel of both pictures is its cell, and each picture knows where
  // it came from.
  void exportWritesTheRegionsCells() {
    TempDir dir;
    const std::string map = dir.File("map.mul");
    const std::vector<std::byte> bytes = PatternMap(Across, PerColumn, 5);
    WriteBytes(map, bytes);
    RecordingSink sink;
    ui::CommandHistory commands;
    ui::TExportTerrainForm form(nullptr, sink, commands);
    // Region from cell 3,5 to 29,22: 29 - 3 + 1 = 27 columns and 22 - 5 + 1 = 18 rows, neither
    // starting on a block edge of 8.
    form.SetSource(Q(map), HeightText, QStringLiteral("3"), QStringLiteral("5"),
                   QStringLiteral("29"), QStringLiteral("22"));
    Child<QLineEdit>(form, "AltitudePath")->setText(Q(dir.File("altitude.png")));
    Child<QLineEdit>(form, "TilesPath")->setText(Q(dir.File("tiles.png")));
    Click(form, "ExportButton");

    // An empty list means the sink was given no message.
    QCOMPARE(sink.Shown(), QStringList());
    // Timeless puts # in place of the seconds, so the elapsed time does not matter.
    QCOMPARE(Timeless(Information(form)),
             QStringLiteral("Wrote altitude.png and tiles.png: the cells 3,5 to 29,22 in # s."));
    QCOMPARE(Child<QProgressBar>(form, "ProgressBar")->value(), 100);
    const TestPicture altitude = ReadTestPng(dir.File("altitude.png"));
    const TestPicture tiles = ReadTestPng(dir.File("tiles.png"));
    for (const TestPicture* p : {&altitude, &tiles}) {
      QCOMPARE(p->width, 27);
      QCOMPARE(p->height, 18);
      QCOMPARE(p->texts.at("Region"), std::string("3,5,29,22"));
    }
    QCOMPARE(altitude.bitDepth, 8);
    QCOMPARE(tiles.bitDepth, 16);
    for (int y = 5; y <= 22; ++y) {
      for (int x = 3; x <= 29; ++x) {
        const Cell cell = CellAt(bytes, x, y, PerColumn);
        // Row by row from the region's corner: cell 4,6 is sample (6 - 5) * 27 + (4 - 3) = 28.
        const auto i = static_cast<std::size_t>((y - 5) * 27 + (x - 3));
        // Altitudes go in shifted by 128, so -128 is sample 0 and 127 is 255.
        QVERIFY2(altitude.samples[i] == cell.z + 128,
                 qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        QVERIFY2(tiles.samples[i] == cell.tile, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
      }
    }
    // Exporting only reads the map.
    QCOMPARE(ReadBytes(map), bytes);
  }

  // A painted picture with a transparent pixel at the window's X and Y: the cells change, the
  // statics on a raised cell rise with it, the backups are kept and undo puts everything back.
  void importChangesTheCellsAndCanBeUndone() {
    TempDir dir;
    const std::string map = dir.File("map.mul");
    const std::vector<std::byte> original = LandMap(9);
    WriteBytes(map, original);
    // Block 1,1 holds one record on cell 9,9, which the picture raises by 20.
    StaticsPair statics(Across, PerColumn);
    // Block 1,1 starts at cell 8,8, so offsets 1,1 put the record on cell 9,9 at altitude 30.
    const auto record = Record(1, 1, 30);
    statics.statics = record;
    // Only this block's entry is set; it points at the record's bytes at the start of the statics
    // data.
    statics.SetEntry(1, 1, {0, static_cast<std::uint32_t>(record.size()), 0});
    const std::string staidx = dir.File("staidx.mul"), staticsPath = dir.File("statics.mul");
    statics.Write(staidx, staticsPath);
    const auto indexBefore = ReadBytes(staidx), staticsBefore = ReadBytes(staticsPath);

    // 3x2 cells at 8,9; the pixel over 10,10 is transparent.
    const std::string picture = dir.File("painted.png");
    WriteTestPng(picture, Picture(3, 2, 4, 8, [&](int x, int y) {
                   const int cx = 8 + x, cy = 9 + y;
                   // Each pixel gives two samples: the new altitude plus 128, and an opacity of 0
                   // or 255; column 9 rises by 20, the others by 1.
                   const int z = CellAt(original, cx, cy, PerColumn).z + (cx == 9 ? 20 : 1);
                   const bool transparent = cx == 10 && cy == 10;
                   return std::vector<std::uint16_t>{
                       static_cast<std::uint16_t>(z + 128),
                       static_cast<std::uint16_t>(transparent ? 0 : 255)};
                 }));
    // Five of the six cells change: the transparent pixel over 10,10 leaves its cell as it was.
    std::vector<std::byte> expected = original;
    for (int cy = 9; cy <= 10; ++cy) {
      for (int cx = 8; cx <= 10; ++cx) {
        if (cx == 10 && cy == 10) continue;
        Cell c = CellAt(original, cx, cy, PerColumn);
        c.z = static_cast<std::int8_t>(c.z + (cx == 9 ? 20 : 1));
        SetCell(expected, cx, cy, PerColumn, c);
      }
    }
    // Checks that every covered cell has room for 20 more, so no raised altitude overflows its
    // signed byte.
    for (int cx = 8; cx <= 10; ++cx) {
      QVERIFY2(CellAt(original, cx, 9, PerColumn).z + 20 <= 127 &&
                   CellAt(original, cx, 10, PerColumn).z + 20 <= 127,
               "the fixture's altitudes leave room to raise");
    }

    // Both modes run on the same files: the second pass starts from the originals only because the
    // first pass's undo restored them.
    for (const bool inMemory : {true, false}) {
      const char* mode = inMemory ? "in memory" : "in the files";
      RecordingSink sink;
      ui::CommandHistory commands;
      ui::TImportTerrainForm form(nullptr, sink, commands);
      // X and Y of 8 and 9 place the picture's top left pixel; the statics paths make the import
      // move statics too.
      form.SetDestination(Q(map), HeightText, QStringLiteral("8"), QStringLiteral("9"), Q(staidx),
                          Q(staticsPath), inMemory);
      Child<QLineEdit>(form, "AltitudePath")->setText(Q(picture));
      Click(form, "ImportButton");

      QVERIFY2(sink.Shown().isEmpty(), qPrintable(sink.Shown().join('\n')));
      QCOMPARE(
          Timeless(Information(form)),
          QStringLiteral(
              "Terrain imported at 8,9 (3x2 cells): 5 cells changed, 1 statics moved in # s."));
      QVERIFY2(ReadBytes(map) == expected, mode);
      const StaticsPair after = StaticsPair::Read(staidx, staticsPath, Across, PerColumn);
      // The record on cell 9,9 rose with its cell by 20, from 30 to 50.
      QVERIFY2(after.Records(1, 1) == Record(1, 1, 50), mode);
      // The backup holds the map as it was before this import.
      QVERIFY2(std::filesystem::exists(map + ".bak") && ReadBytes(map + ".bak") == original, mode);

      QVERIFY(commands.CanUndo());
      // Undo must restore the map, the index and the statics file alike, not just the map.
      QVERIFY(commands.Undo(nullptr, sink));
      QVERIFY2(ReadBytes(map) == original, mode);
      QVERIFY2(ReadBytes(staidx) == indexBefore, mode);
      QVERIFY2(ReadBytes(staticsPath) == staticsBefore, mode);
    }
  }

  // Export, then back in twice: with "exported from" ticked the picture's own Region places it,
  // whatever X and Y say; with the statics' ticks off nothing but the map changes.
  void importPutsAPictureBackOnItsRegion() {
    TempDir dir;
    const std::string map = dir.File("map.mul");
    const std::vector<std::byte> original = LandMap(3);
    WriteBytes(map, original);
    RecordingSink sink;
    ui::CommandHistory commands;
    {
      ui::TExportTerrainForm form(nullptr, sink, commands);
      // Exports only the tiles of 11,2 to 20,14, a region of 10 by 13 cells.
      form.SetSource(Q(map), HeightText, QStringLiteral("11"), QStringLiteral("2"),
                     QStringLiteral("20"), QStringLiteral("14"));
      Child<QLineEdit>(form, "TilesPath")->setText(Q(dir.File("tiles.png")));
      Click(form, "ExportButton");
    }
    std::vector<std::byte> changed = original;
    for (int y = 0; y < Height; ++y) {
      // Every cell becomes tile 7 at altitude 0, so the import's changes show against a uniform
      // map.
      for (int x = 0; x < Width; ++x) SetCell(changed, x, y, PerColumn, {7, 0});
    }
    WriteBytes(map, changed);

    ui::TImportTerrainForm form(nullptr, sink, commands);
    // X and Y of 0,0 would place the picture elsewhere; no statics paths are given.
    form.SetDestination(Q(map), HeightText, QStringLiteral("0"), QStringLiteral("0"), {}, {}, true);
    Child<QLineEdit>(form, "TilesPath")->setText(Q(dir.File("tiles.png")));
    auto* fromRegion = Child<QCheckBox>(form, "PlaceFromRegion");
    QVERIFY(!fromRegion->isChecked());
    fromRegion->click();
    // With the tick set, X and Y no longer apply and their fields are disabled.
    QVERIFY(!Child<QLineEdit>(form, "X")->isEnabled());
    Click(form, "ImportButton");
    QCOMPARE(sink.Shown(), QStringList());
    std::vector<std::byte> expected = changed;
    int cells = 0;
    for (int y = 2; y <= 14; ++y) {
      for (int x = 11; x <= 20; ++x) {
        const std::uint16_t tile = CellAt(original, x, y, PerColumn).tile;
        // Counted as changed only where the original tile differs from the 7 it now replaces.
        cells += tile == 7 ? 0 : 1;
        // Only tiles come back; the altitude stays the 0 just written, since no altitude picture
        // is given.
        SetCell(expected, x, y, PerColumn, {tile, 0});
      }
    }
    QVERIFY(ReadBytes(map) == expected);
    QCOMPARE(Timeless(Information(form)),
             QStringLiteral("Terrain imported at 11,2 (10x13 cells): %1 cells changed in # s.")
                 .arg(cells));
  }

  // Each refusal is shown in the window with the engine's words and changes no file.
  void refusalsChangeNothing() {
    struct Case {
      const char* what;
      bool exporting;
      std::function<void(QWidget& form, const TempDir& dir)> setUp;
      // Looked for both in the message the sink shows and in the window's Information label.
      QString said;  // part of the message
    };
    const auto field = [](QWidget& form, const char* name, const QString& text) {
      Child<QLineEdit>(form, name)->setText(text);
    };
    const Case cases[] = {
        {"a region past the map's edge", true,
         [&](QWidget& form, const TempDir& dir) {
           // X2 of 48 is one column past the last one, 47.
           field(form, "X2", QString::number(Width));
           field(form, "AltitudePath", Q(dir.File("out.png")));
         },
         QStringLiteral("do not fit the map")},
        {"no picture to write", true, [](QWidget&, const TempDir&) {},
         QStringLiteral("Give the altitude picture, the tiles picture or both.")},
        {"a picture written over the map", true,
         [&](QWidget& form, const TempDir& dir) {
           // The tiles picture would overwrite the map itself.
           field(form, "TilesPath", Q(dir.File("map.mul")));
         },
         QStringLiteral("map.mul")},
        {"a colour pixel", false,
         [&](QWidget& form, const TempDir& dir) {
           WriteTestPng(dir.File("colour.png"), Picture(2, 2, 2, 8, [](int x, int y) {
                          // Three samples per pixel, and one pixel whose samples differ.
                          return x == 1 && y == 1 ? std::vector<std::uint16_t>{10, 20, 10}
                                                  : std::vector<std::uint16_t>{90, 90, 90};
                        }));
           field(form, "AltitudePath", Q(dir.File("colour.png")));
         },
         QStringLiteral("colour.png")},
        {"a place the picture does not fit", false,
         [&](QWidget& form, const TempDir& dir) {
           WriteTestPng(dir.File("grey.png"), Picture(4, 4, 0, 8, [](int, int) {
                          return std::vector<std::uint16_t>{200};
                        }));
           field(form, "AltitudePath", Q(dir.File("grey.png")));
           // A 4 by 4 picture at X 45 would need columns 45 to 48, one past the edge.
           field(form, "X", QString::number(Width - 3));
         },
         QStringLiteral("does not fit the map")},
        {"a picture that does not say where it goes", false,
         [&](QWidget& form, const TempDir& dir) {
           WriteTestPng(dir.File("grey.png"), Picture(4, 4, 0, 8, [](int, int) {
                          return std::vector<std::uint16_t>{200};
                        }));
           field(form, "AltitudePath", Q(dir.File("grey.png")));
           // The picture was written with no Region text, so it cannot place itself.
           Child<QCheckBox>(form, "PlaceFromRegion")->setChecked(true);
         },
         QStringLiteral("does not say which cells it shows")},
        {"a damaged picture", false,
         [&](QWidget& form, const TempDir& dir) {
           // Forty identical bytes put where the tiles picture is read from.
           WriteBytes(dir.File("damaged.png"), std::vector<std::byte>(40, std::byte{0x89}));
           field(form, "TilesPath", Q(dir.File("damaged.png")));
         },
         QStringLiteral("damaged.png")},
        {"only one of the statics files", false,
         [&](QWidget& form, const TempDir& dir) {
           WriteTestPng(dir.File("grey.png"), Picture(4, 4, 0, 8, [](int, int) {
                          return std::vector<std::uint16_t>{200};
                        }));
           field(form, "AltitudePath", Q(dir.File("grey.png")));
           // A static index without a statics file.
           field(form, "StaidxPath", Q(dir.File("staidx.mul")));
         },
         QStringLiteral("Statics need both the static index and the statics file!")},
    };
    for (const Case& c : cases) {
      TempDir dir;
      const std::string map = dir.File("map.mul");
      WriteBytes(map, LandMap(4));
      // An index file of 12 bytes for each of the 30 blocks, all zero, for cases to name.
      WriteBytes(dir.File("staidx.mul"), std::vector<std::byte>(12 * Across * PerColumn));
      RecordingSink sink;
      ui::CommandHistory commands;
      std::unique_ptr<QWidget> form;
      if (c.exporting) {
        auto window = std::make_unique<ui::TExportTerrainForm>(nullptr, sink, commands);
        window->SetSource(Q(map), HeightText, QStringLiteral("0"), QStringLiteral("0"),
                          QStringLiteral("7"), QStringLiteral("7"));
        form = std::move(window);
      } else {
        auto window = std::make_unique<ui::TImportTerrainForm>(nullptr, sink, commands);
        window->SetDestination(Q(map), HeightText, QStringLiteral("0"), QStringLiteral("0"), {}, {},
                               true);
        form = std::move(window);
      }
      c.setUp(*form, dir);
      std::map<std::string, std::vector<std::byte>> before;
      // A snapshot of every file in the folder, including any that the case set up.
      for (const std::string& name : Names(dir)) before[name] = ReadBytes(dir.File(name));

      Click(*form, c.exporting ? "ExportButton" : "ImportButton");
      // Exactly one message per refusal.
      QVERIFY2(sink.Shown().size() == 1, c.what);
      QVERIFY2(sink.Shown()[0].contains(c.said), qPrintable(c.what + (": " + sink.Shown()[0])));
      QVERIFY2(Information(*form).contains(c.said),
               qPrintable(c.what + (": " + Information(*form))));
      std::map<std::string, std::vector<std::byte>> after;
      for (const std::string& name : Names(dir)) after[name] = ReadBytes(dir.File(name));
      QVERIFY2(after == before, c.what);
      // A refusal must record nothing to undo.
      QVERIFY2(!commands.CanUndo(), c.what);
      // The button is back for another try.
      QVERIFY2(
          Child<QPushButton>(*form, c.exporting ? "ExportButton" : "ImportButton")->isEnabled(),
          c.what);
    }
  }

  // The dialogs say which picture they ask for, and whether it is to be written or read.
  void pictureDialogsAreTitledForWhatTheyPick() {
    ScriptedChooser chooser;
    RecordingSink sink;
    ui::CommandHistory commands;
    ui::TExportTerrainForm exporting(nullptr, sink, commands);
    ui::TImportTerrainForm importing(nullptr, sink, commands);
    struct Case {
      QWidget* form;
      const char* button;
      const char* field;
      QString asked;
    };
    const Case cases[] = {
        {&exporting, "AltitudeBrowse", "AltitudePath",
         QStringLiteral("save altitude.png PNG picture (*.png) titled Choose the altitude picture "
                        "to write")},
        {&exporting, "TilesBrowse", "TilesPath",
         QStringLiteral("save tiles.png PNG picture (*.png) titled Choose the tiles picture to "
                        "write")},
        {&importing, "AltitudeBrowse", "AltitudePath",
         QStringLiteral("open PNG picture (*.png) titled Choose the altitude picture to read")},
        {&importing, "TilesBrowse", "TilesPath",
         QStringLiteral("open PNG picture (*.png) titled Choose the tiles picture to read")},
    };
    for (const Case& c : cases) {
      const QString answer = QStringLiteral("chosen/") + QString::fromLatin1(c.field) + ".png";
      // The chooser gives this answer to the next dialog, and it must land in the matching field.
      chooser.Answer(answer);
      Click(*c.form, c.button);
      // Asked shows whether a save or an open dialog was used, any name it proposed, and its
      // filter; save dialogs propose altitude.png or tiles.png, open dialogs propose no name.
      QCOMPARE(chooser.Asked().last() + QStringLiteral(" titled ") + chooser.Titles().last(),
               c.asked);
      QCOMPARE(Child<QLineEdit>(*c.form, c.field)->text(), answer);
    }
    // A name already given is the one proposed again.
    chooser.Cancel();
    Click(exporting, "AltitudeBrowse");
    QCOMPARE(chooser.Asked().last() + QStringLiteral(" titled ") + chooser.Titles().last(),
             QStringLiteral("save chosen/AltitudePath.png PNG picture (*.png) titled Choose the "
                            "altitude picture to write"));
    QCOMPARE(Child<QLineEdit>(exporting, "AltitudePath")->text(),
             QStringLiteral("chosen/AltitudePath.png"));
  }

  // Tools -> the two windows: the region and the map from the source, the place, the map and
  // (when statics are copied) the statics from the destination, the mode from the main window.
  void theWindowsStartFromTheMainWindowsFields() {
    ProgramFolder folder;
    RecordingSink sink;
    ui::TQuorvaneForm form(folder.Places(), sink);
    const std::pair<const char*, const char*> fields[] = {
        {"ZdrojCesta", "s/map7.mul"},
        {"ZCestaStaidx", "s/staidx7.mul"},
        {"ZCestaStatics", "s/statics7.mul"},
        {"SCMapY", "1024"},
        {"ZAX", "100"},
        {"ZAY", "200"},
        {"ZBX", "163"},
        {"ZBY", "263"},
        {"CilCesta", "d/map8.mul"},
        {"CCestaStaidx", "d/staidx8.mul"},
        {"CCestaStatics", "d/statics8.mul"},
        {"DCMapY", "2048"},
        {"CAX", "300"},
        {"CAY", "400"},
    };
    for (const auto& [name, text] : fields) {
      Child<QLineEdit>(form, name)->setText(QString::fromLatin1(text));
    }
    {
      // Set up before the trigger, because the trigger returns only once the reader closes the
      // modal window.
      ModalReader reader({"MapPath", "MapHeight", "X1", "Y1", "X2", "Y2"});
      form.findChild<QAction*>(QStringLiteral("VyveztTeren"))->trigger();
      // Export takes the source map, the source height and both source corners.
      QCOMPARE(reader.shown, (QStringList{"quorvane::ui::TExportTerrainForm", "s/map7.mul", "1024",
                                          "100", "200", "163", "263"}));
    }
    struct Case {
      // copyStatics and inMemory set the main window's two ticks before the import window is
      // opened.
      bool copyStatics, inMemory;
      QStringList shown;
    };
    const Case cases[] = {
        {true,
         false,
         {"quorvane::ui::TImportTerrainForm", "d/map8.mul", "2048", "300", "400", "d/staidx8.mul",
          "d/statics8.mul", "unticked", "unticked"}},
        {false,
         true,
         {"quorvane::ui::TImportTerrainForm", "d/map8.mul", "2048", "300", "400", "", "", "ticked",
          "unticked"}},
    };
    for (const Case& c : cases) {
      Child<QCheckBox>(form, "CheckBox1")->setChecked(c.copyStatics);
      Child<QCheckBox>(form, "CheckBox3")->setChecked(c.inMemory);
      ModalReader reader({"MapPath", "MapHeight", "X", "Y", "StaidxPath", "StaticsPath", "InMemory",
                          "PlaceFromRegion"});
      form.findChild<QAction*>(QStringLiteral("DoveztTeren"))->trigger();
      QCOMPARE(reader.shown, c.shown);
    }
    // Opening the two windows from the main window shows no message.
    QCOMPARE(sink.Shown(), QStringList());
  }
};

}  // namespace quorvane::test

QTEST_MAIN(quorvane::test::TTerrainFormsTest)
#include "tterrainforms_test.moc"
