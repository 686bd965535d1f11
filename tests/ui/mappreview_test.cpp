/*
 * Tests the map preview window, whose source and destination panes draw radar pictures of small
 * maps of 32 by 32 cells. PreviewSetup writes both maps, the source statics and a radar colour
 * file into a program folder, points the main window's fields at them and opens the preview from
 * the menu; each test makes its own. The tests drive the panes with the mouse, keys and wheel and
 * check the region fields, the outlines and the status line, and compare what the panes show or
 * save with RadarRenderer's own picture of the same bytes. After a copy, an undo or a command from
 * the history, the panes must read their files again.
 */
#include "ui/mappreview.hpp"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "copy/coordinatechecks.hpp"
#include "core/errors.hpp"
#include "core/layout.hpp"
#include "render/bytesource.hpp"
#include "render/radarpalette.hpp"
#include "render/radarrenderer.hpp"
#include "support/controls.hpp"
#include "support/fixtures.hpp"
#include "support/programfolder.hpp"
#include "support/recordingprogress.hpp"
#include "support/recordingsink.hpp"
#include "support/scriptedchooser.hpp"
#include "support/staticspair.hpp"
#include "ui/mappreviewpane.hpp"
#include "ui/tquorvaneform.hpp"

namespace quorvane::test {

using ui::MapPane;
using ui::MapPreview;
using ui::PreviewSide;
using ui::TQuorvaneForm;

namespace {

// Maps of 4 x 4 blocks (32 x 32 cells) that no table knows, drawn with custom heights.
constexpr int Blocks = 4;
// A block is 8 cells on a side, so 4 blocks give 32 cells.
constexpr int Cells = Blocks * 8;

// Sizes the recognition knows, so that the main window's coordinate checks take part.
constexpr std::uint64_t MalasBytes = 16'056'320;  // 2560 x 2048
constexpr std::uint64_t TokunoBytes = 6'421'156;  // 1448 x 1448

// Block (0, 0) of the source holds two statics on cell (1, 2), one of them the highest, and one
// on cell (3, 3).
StaticsPair SourceStatics() {
  StaticsPair pair(Blocks, Blocks);
  const auto record = [](std::uint16_t id, int x, int y, std::int8_t z) {
    // Each record is 7 bytes: the id low byte first, x and y within the block, z, then two zero
    // bytes; record(0x0303, 3, 3, -5) gives 03 03 03 03, z as the byte 0xFB, then 00 00.
    return std::vector<std::byte>{std::byte(id & 0xFF), std::byte(id >> 8), std::byte(x),
                                  std::byte(y),         std::byte(z),       std::byte{0},
                                  std::byte{0}};
  };
  for (const auto& r :
       {record(0x0101, 1, 2, 40), record(0x0202, 1, 2, 10), record(0x0303, 3, 3, -5)}) {
    pair.statics.insert(pair.statics.end(), r.begin(), r.end());
  }
  // Block (0, 0) gets its records from offset 0, three records of 7 bytes, so a length of 21.
  pair.SetEntry(0, 0, {0, static_cast<std::uint32_t>(pair.statics.size()), 0});
  for (int bx = 0; bx < Blocks; ++bx) {
    for (int by = 0; by < Blocks; ++by) {
      // Every other block is marked as holding no statics.
      if (bx != 0 || by != 0) pair.SetEntry(bx, by, {StaticIndexEntryLayout::NoStatics, 0, 0});
    }
  }
  return pair;
}

// 0x2000 colours: enough for every land tile a pattern map holds and past them, so statics read
// past its end come out black.
std::vector<std::byte> RadarColours() {
  std::vector<std::byte> bytes(0x8000);
  // Byte i is (i x 37) mod 256, so byte 1 is 37 and byte 7 is 259 mod 256 = 3; neighbouring
  // colours differ, and a wrong entry read from the palette shows up in the picture comparisons.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::byte>((i * 37) & 0xFF);
  return bytes;
}

// The main window over two small maps and the preview it opens.
struct PreviewSetup {
  ProgramFolder folder;
  RecordingSink sink;
  RecordingProgress progress;
  std::vector<std::byte> source = PatternMap(Blocks, Blocks, 11);
  std::vector<std::byte> destination = PatternMap(Blocks, Blocks, 22);
  StaticsPair statics = SourceStatics();
  // Built in the constructor only after the files it will open are written.
  std::unique_ptr<TQuorvaneForm> form;
  // The preview belongs to the form and is found among its children; this pointer does not own it.
  MapPreview* preview = nullptr;

  // The files are written before the form exists, the heights of both maps are set to 32 before
  // the paths, since no size table knows these maps, and only then is the preview opened, so it
  // reads maps whose shape is known.
  PreviewSetup() {
    WriteBytes(Path("src.mul"), source);
    WriteBytes(Path("dst.mul"), destination);
    statics.Write(Path("srcidx.mul"), Path("srcstatics.mul"));
    WriteBytes(Path("RadarCol.MUL"), RadarColours());
    form = std::make_unique<TQuorvaneForm>(folder.Places(), sink);
    // Copies run in the tests report their progress here rather than in a window.
    form->SetProgressWindows(&progress);
    Edit("SCMapY", QString::number(Cells));
    Edit("DCMapY", QString::number(Cells));
    Edit("ZdrojCesta", folder.File("src.mul"));
    Edit("CilCesta", folder.File("dst.mul"));
    Edit("ZCestaStaidx", folder.File("srcidx.mul"));
    Edit("ZCestaStatics", folder.File("srcstatics.mul"));
    form->show();
    Child<QAction>(*form, "NahledMapy")->trigger();
    preview = form->findChild<MapPreview*>(QStringLiteral("MapPreview"));
    // Without a preview no test can go on, so the whole run stops.
    if (preview == nullptr) qFatal("no map preview");
    if (!QTest::qWaitForWindowExposed(preview)) qFatal("preview not shown");
  }

  std::string Path(const char* name) const { return folder.File(name).toStdString(); }
  QLineEdit* Field(const char* name) const { return Child<QLineEdit>(*form, name); }
  void Edit(const char* name, const QString& text) const { Field(name)->setText(text); }
  // Selecting all, then typing, replaces the text by key presses as a user would make them, unlike
  // Edit's setText.
  void Type(const char* name, const QString& text) const {
    Field(name)->selectAll();
    QTest::keyClicks(Field(name), text);
  }
  MapPane& Pane(PreviewSide side) const { return preview->Pane(side); }
  // The source region fields in the order x1, y1, x2, y2.
  QStringList Region() const {
    QStringList texts;
    for (const char* name : {"ZAX", "ZAY", "ZBX", "ZBY"}) texts << Field(name)->text();
    return texts;
  }
};

// Straight to the widget: the test library moves the cursor instead, and the window under it
// may be the main window.
void MoveMouse(QWidget* widget, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
  // The buttons argument tells the pane which buttons are held, which makes this move part of a
  // drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton,
                   buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

// The extra move halfway between makes the pane see a drag in progress before it reaches the end
// point; both ends are cells turned into points of the viewport.
void Drag(MapPane& pane, QPoint fromCell, QPoint toCell) {
  const QPoint from = pane.PointOfCell(fromCell);
  const QPoint to = pane.PointOfCell(toCell);
  QTest::mousePress(pane.viewport(), Qt::LeftButton, {}, from);
  MoveMouse(pane.viewport(), (from + to) / 2, Qt::LeftButton);
  MoveMouse(pane.viewport(), to, Qt::LeftButton);
  QTest::mouseRelease(pane.viewport(), Qt::LeftButton, {}, to);
}

// Ticks Copy statics, or leaves it unticked, after choosing how statics move.
void ChooseStatics(const TQuorvaneForm& form, bool copyStatics, bool byCell) {
  // Copy statics is ticked first, so the choice of how statics move is made while it is on; it is
  // unticked again only when the row asks for that.
  Child<QCheckBox>(form, "CheckBox1")->click();
  Child<QRadioButton>(form, byCell ? "ZpusobStatiky1" : "ZpusobStatiky0")->click();
  if (!copyStatics) Child<QCheckBox>(form, "CheckBox1")->click();
}

bool WaitForPicture(const MapPane& pane) {
  // Waits up to 10 seconds for the pane's picture to be complete before the screen is grabbed.
  return QTest::qWaitFor([&] { return pane.PictureComplete(); }, 10000);
}

// The renderer's own picture of the whole of a 32 x 32 map at a scale, as RGBA.
QImage RendererPicture(const std::vector<std::byte>& map, const StaticsPair* statics,
                       const RadarPalette* palette, int scale) {
  // The statics index and records live in optionals in this function, so the pointers put into
  // sources stay valid while the renderer reads them; without statics both pointers stay unset.
  const MemoryByteSource mapBytes{std::span<const std::byte>(map)};
  std::optional<MemoryByteSource> index, records;
  RadarSources sources;
  sources.map = &mapBytes;
  sources.shape = {Blocks, Blocks};
  if (statics != nullptr) {
    index.emplace(std::span<const std::byte>(statics->index));
    records.emplace(std::span<const std::byte>(statics->statics));
    sources.staticIndex = &*index;
    sources.statics = &*records;
  }
  sources.palette = palette;
  RadarView view;
  // The whole map, cells 0 to 31 inclusive on each axis.
  view.region = {0, 0, Cells - 1, Cells - 1};
  view.scale = scale;
  view.format = PixelFormat::Rgba;
  const RadarRenderer renderer(sources, view);
  std::vector<std::uint8_t> pixels(renderer.PictureBytes());
  RenderRadar(renderer, pixels);
  QImage image(renderer.Width(), renderer.Height(), QImage::Format_RGBA8888);
  // Rows are copied one by one because the image's own line length need not equal the renderer's
  // RowBytes.
  for (int row = 0; row < image.height(); ++row) {
    std::copy_n(pixels.data() + renderer.RowBytes() * static_cast<std::size_t>(row),
                renderer.RowBytes(), image.scanLine(row));
  }
  return image;
}

// Cells of block (2, 2) that hold the last land tile id there is and ids past it; every other
// land tile of the map is below them. The source has a static on the last one.
struct LandIdCell {
  QPoint cell;
  std::uint16_t tile;
  bool outOfRange;
  int statics;  // in the source
};
// 0x3FFF is the last id in range; 0x4000 and 0xFFFF are past it. The static written by
// WriteLandIds lies at (4, 4) of block (2, 2), which is cell 16 + 4 = 20 on both axes, so only
// (20, 20) counts one.
const LandIdCell LandIdCells[] = {
    {{16, 16}, 0x3FFF, false, 0},
    {{20, 16}, 0x4000, true, 0},
    {{16, 20}, 0xFFFF, true, 0},
    {{20, 20}, 0x4000, true, 1},
};

// Puts the cells above into both maps, and the static into the source's statics, and lets the
// preview read the files again. At a scale of 4 every one of the cells is drawn.
void WriteLandIds(PreviewSetup& s) {
  for (std::vector<std::byte>* map : {&s.source, &s.destination}) {
    for (int y = 0; y < Cells; ++y) {
      for (int x = 0; x < Cells; ++x) {
        Cell land = CellAt(*map, x, y, Blocks);
        // Masking every land id to 0x3FFF or below leaves the four listed cells as the only ones
        // past the range.
        land.tile &= 0x3FFF;
        SetCell(*map, x, y, Blocks, land);
      }
    }
    for (const LandIdCell& c : LandIdCells) {
      // Each listed cell gets height 7, which the status line test expects.
      SetCell(*map, c.cell.x(), c.cell.y(), Blocks, {c.tile, 7});
    }
  }
  const std::size_t records = s.statics.statics.size();
  // One record: id 0x0123 low byte first, at (4, 4) within its block, z 60.
  const std::vector<std::byte> onTop{std::byte{0x23}, std::byte{0x01}, std::byte{4}, std::byte{4},
                                     std::byte{60},   std::byte{0},    std::byte{0}};
  s.statics.statics.insert(s.statics.statics.end(), onTop.begin(), onTop.end());
  // Block (2, 2) reads its single record of 7 bytes from the old end of the records, where it was
  // just appended.
  s.statics.SetEntry(2, 2, {static_cast<std::int32_t>(records), 7, 0});
  WriteBytes(s.Path("src.mul"), s.source);
  WriteBytes(s.Path("dst.mul"), s.destination);
  s.statics.Write(s.Path("srcidx.mul"), s.Path("srcstatics.mul"));
  // The panes hold what they read before; Reload makes them read the rewritten files.
  s.preview->Reload();
}

// Keeps red, green and blue and drops nothing else, so colours compare with screen pixels.
QRgb Pixel(const Rgb& colour) { return qRgb(colour.r, colour.g, colour.b); }

}  // namespace

class MapPreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void dragFillsTheRegion_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<bool>("statics");
    QTest::addColumn<QStringList>("region");
    QTest::addColumn<bool>("byCell");  // statics cell by cell
    // With Copy statics ticked and not cell by cell, the region grows to whole blocks: from (3, 5)
    // to (20, 11) becomes blocks 0 to 2 across and 0 to 1 down, that is (0, 0) to (23, 15); a
    // region already on block edges, such as (8, 16) to (15, 31), stays. A drag up and left gives
    // the same corners as one down and right.
    QTest::newRow("down and right")
        << QPoint(3, 5) << QPoint(20, 11) << false << QStringList{"3", "5", "20", "11"} << false;
    QTest::newRow("up and left") << QPoint(20, 11) << QPoint(3, 5) << false
                                 << QStringList{"3", "5", "20", "11"} << false;
    QTest::newRow("whole blocks with statics")
        << QPoint(3, 5) << QPoint(20, 11) << true << QStringList{"0", "0", "23", "15"} << false;
    QTest::newRow("block edges stay with statics")
        << QPoint(8, 16) << QPoint(15, 31) << true << QStringList{"8", "16", "15", "31"} << false;
    QTest::newRow("any cells with statics cell by cell")
        << QPoint(20, 11) << QPoint(3, 5) << true << QStringList{"3", "5", "20", "11"} << true;
    QTest::newRow("the cell way chosen, statics not ticked")
        << QPoint(3, 5) << QPoint(20, 11) << false << QStringList{"3", "5", "20", "11"} << true;
  }
  void dragFillsTheRegion() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(bool, statics);
    QFETCH(QStringList, region);
    QFETCH(bool, byCell);
    PreviewSetup s;
    ChooseStatics(*s.form, statics, byCell);
    Drag(s.Pane(PreviewSide::Source), from, to);
    QCOMPARE(s.Region(), region);
    // The fields drive the outline, so the outline shows what was filled.
    const auto outline = s.Pane(PreviewSide::Source).Outline();
    QVERIFY(outline.has_value());
    QCOMPARE(QString::number(outline->region.x2), region[2]);
    // The region lies inside the source map, so its outline is not red.
    QVERIFY(!outline->red);
  }

  void dragRunsTheFieldChecks() {
    // A region wider than the whole destination turns the destination X red, as typing it would.
    PreviewSetup s;
    // Empty files of sizes the recognition knows, so the window learns their shapes from the
    // sizes: 2560 cells wide for the source, 1448 for the destination.
    MakeSparseFile(s.Path("map3.mul"), MalasBytes);
    MakeSparseFile(s.Path("map4.mul"), TokunoBytes);
    s.Edit("ZdrojCesta", s.folder.File("map3.mul"));
    s.Edit("CilCesta", s.folder.File("map4.mul"));
    s.Edit("ZCestaStaidx", QString());
    MapPane& pane = s.Pane(PreviewSide::Source);
    QCOMPARE(pane.Map()->shape.Width(), 2560);
    QCOMPARE(TextColour(s.Field("CAX")), NormalColour());
    // A drag from x 100 to x 2000 spans 1901 cells, more than the 1448 the destination is wide, so
    // destination X turns red while Y, 201 cells from y 100 to 300, stays normal.
    Drag(pane, QPoint(100, 100), QPoint(2000, 300));
    // The expected fields go through CellAt because at the fitted zoom of this large map one point
    // can cover several cells, so the cell found can differ from the one asked for.
    const std::optional<QPoint> first = pane.CellAt(pane.PointOfCell(QPoint(100, 100)));
    const std::optional<QPoint> last = pane.CellAt(pane.PointOfCell(QPoint(2000, 300)));
    QVERIFY(first && last);
    QCOMPARE(s.Region(), (QStringList{QString::number(first->x()), QString::number(first->y()),
                                      QString::number(last->x()), QString::number(last->y())}));
    QCOMPARE(TextColour(s.Field("CAX")), Red);
    QCOMPARE(TextColour(s.Field("CAY")), NormalColour());
    QVERIFY(s.Pane(PreviewSide::Destination).Outline()->red);
  }

  void clickFillsTheDestination_data() {
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<bool>("statics");
    QTest::addColumn<QPoint>("expected");
    QTest::addColumn<bool>("byCell");  // statics cell by cell
    // With statics moved by whole blocks, a click goes down to the block's corner: (13, 21)
    // becomes (8, 16); (0, 0) is already a corner.
    QTest::newRow("any cell") << QPoint(13, 21) << false << QPoint(13, 21) << false;
    QTest::newRow("block corner with statics") << QPoint(13, 21) << true << QPoint(8, 16) << false;
    QTest::newRow("first cell") << QPoint(0, 0) << true << QPoint(0, 0) << false;
    QTest::newRow("any cell with statics cell by cell")
        << QPoint(13, 21) << true << QPoint(13, 21) << true;
  }
  void clickFillsTheDestination() {
    QFETCH(QPoint, cell);
    QFETCH(bool, statics);
    QFETCH(QPoint, expected);
    QFETCH(bool, byCell);
    PreviewSetup s;
    ChooseStatics(*s.form, statics, byCell);
    MapPane& pane = s.Pane(PreviewSide::Destination);
    // A click on the destination pane fills only the destination position fields.
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, pane.PointOfCell(cell));
    QCOMPARE(s.Field("CAX")->text(), QString::number(expected.x()));
    QCOMPARE(s.Field("CAY")->text(), QString::number(expected.y()));
    // A click on the source picks no region.
    QCOMPARE(s.Region(), (QStringList{"0", "0", "0", "0"}));
  }

  void typingMovesTheOutlines_data() {
    QTest::addColumn<QStringList>("fields");  // ZAX ZAY ZBX ZBY CAX CAY
    QTest::addColumn<bool>("sourceRed");
    QTest::addColumn<QRect>("landing");
    QTest::addColumn<bool>("landingRed");
    // The landing keeps the source's size: x 2 to 9 is 8 cells and y 3 to 5 is 3, so placed at
    // (20, 10) it ends at (27, 12). Placed at x 25 it ends at 32, past the last cell 31, and turns
    // red; a source from x 30 to 40 runs past its own map, and its landing from x 0 is 11 cells
    // wide, ending at 10.
    QTest::newRow("fits") << QStringList{"2", "3", "9", "5", "20", "10"} << false
                          << QRect(QPoint(20, 10), QPoint(27, 12)) << false;
    QTest::newRow("lands past the right edge")
        << QStringList{"2", "3", "9", "5", "25", "10"} << false
        << QRect(QPoint(25, 10), QPoint(32, 12)) << true;
    QTest::newRow("lands past the bottom edge")
        << QStringList{"0", "0", "7", "7", "0", "25"} << false
        << QRect(QPoint(0, 25), QPoint(7, 32)) << true;
    QTest::newRow("source past its map") << QStringList{"30", "0", "40", "7", "0", "0"} << true
                                         << QRect(QPoint(0, 0), QPoint(10, 7)) << false;
  }
  void typingMovesTheOutlines() {
    QFETCH(QStringList, fields);
    QFETCH(bool, sourceRed);
    QFETCH(QRect, landing);
    QFETCH(bool, landingRed);
    PreviewSetup s;
    const char* names[] = {"ZAX", "ZAY", "ZBX", "ZBY", "CAX", "CAY"};
    // The destination fields are typed last, after the source region they are measured against.
    for (int i = 0; i < 6; ++i) s.Type(names[i], fields[i]);
    const auto source = s.Pane(PreviewSide::Source).Outline();
    const auto dest = s.Pane(PreviewSide::Destination).Outline();
    QVERIFY(source && dest);
    QCOMPARE(QRect(QPoint(source->region.x1, source->region.y1),
                   QPoint(source->region.x2, source->region.y2)),
             QRect(QPoint(fields[0].toInt(), fields[1].toInt()),
                   QPoint(fields[2].toInt(), fields[3].toInt())));
    QCOMPARE(source->red, sourceRed);
    QCOMPARE(
        QRect(QPoint(dest->region.x1, dest->region.y1), QPoint(dest->region.x2, dest->region.y2)),
        landing);
    QCOMPARE(dest->red, landingRed);
  }

  void statusLineNamesTheCell_data() {
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<int>("statics");
    // Cell (1, 2) holds two records and (3, 3) one; (2, 2) lies in block (0, 0), which has statics
    // but none there; (30, 17) lies in block (3, 2), marked as having none.
    QTest::newRow("two statics") << QPoint(1, 2) << 2;
    QTest::newRow("one static") << QPoint(3, 3) << 1;
    QTest::newRow("none in a block with statics") << QPoint(2, 2) << 0;
    QTest::newRow("none in a block without") << QPoint(30, 17) << 0;
  }
  void statusLineNamesTheCell() {
    QFETCH(QPoint, cell);
    QFETCH(int, statics);
    PreviewSetup s;
    MapPane& pane = s.Pane(PreviewSide::Source);
    // A move with no button held only updates the status line.
    MoveMouse(pane.viewport(), pane.PointOfCell(cell));
    // The expected line is built from the map bytes: the tile as four lower-case hex digits, with
    // the out of range note for ids of 0x4000 and up.
    const Cell land = CellAt(s.source, cell.x(), cell.y(), Blocks);
    // The random map holds land ids past the last one too, which the line names so.
    QCOMPARE(Label(*s.preview, "PreviewStatus"),
             QStringLiteral("X %1   Y %2   Tile 0x%3%4   Z %5   Statics %6")
                 .arg(cell.x())
                 .arg(cell.y())
                 .arg(land.tile, 4, 16, QLatin1Char('0'))
                 .arg(land.tile >= 0x4000 ? QStringLiteral(" (out of range)") : QString())
                 .arg(land.z)
                 .arg(statics));
  }

  void savedPictureIsTheRenderers_data() {
    QTest::addColumn<int>("zoomLevel");
    QTest::addColumn<int>("scale");
    // Zoom levels of 0 and above save one pixel a cell whatever the magnification; level -1 saves
    // every second cell and -2 every fourth.
    QTest::newRow("one cell a pixel") << 0 << 1;
    QTest::newRow("zoomed in") << 3 << 1;
    QTest::newRow("every second cell") << -1 << 2;
    QTest::newRow("every fourth cell") << -2 << 4;
  }
  void savedPictureIsTheRenderers() {
    QFETCH(int, zoomLevel);
    QFETCH(int, scale);
    PreviewSetup s;
    MapPane& pane = s.Pane(PreviewSide::Source);
    pane.SetZoomLevel(zoomLevel);
    pane.horizontalScrollBar()->setValue(0);
    pane.verticalScrollBar()->setValue(0);
    // The chooser answers the save dialog with view.png; AllAnswered shows the dialog was asked
    // for exactly the answers given.
    ScriptedChooser chooser;
    chooser.Answer(s.folder.File("view.png"));
    Child<QPushButton>(*s.preview, "SourceSave")->click();
    QVERIFY(chooser.AllAnswered());
    const QImage saved(s.folder.File("view.png"));
    QVERIFY(!saved.isNull());
    // The palette is made from the same bytes as the colour file the window found.
    const RadarPalette palette(RadarColours());
    QCOMPARE(saved.convertToFormat(QImage::Format_RGBA8888),
             RendererPicture(s.source, &s.statics, &palette, scale));
  }

  void chosenColoursTakeThePlaceOfTheFoundOnes() {
    PreviewSetup s;
    std::vector<std::byte> other = RadarColours();
    // Every byte is inverted, so every colour differs from the found file's.
    for (std::byte& b : other) b = ~b;
    WriteBytes(s.Path("other.mul"), other);
    ScriptedChooser chooser;
    chooser.Answer(s.folder.File("other.mul"));
    // The answers are taken in order: the colour file for PreviewColours, then the picture's path
    // for DestinationSave.
    chooser.Answer(s.folder.File("view.png"));
    Child<QPushButton>(*s.preview, "PreviewColours")->click();
    Child<QPushButton>(*s.preview, "DestinationSave")->click();
    QVERIFY(chooser.AllAnswered());
    const RadarPalette palette(other);
    QCOMPARE(QImage(s.folder.File("view.png")).convertToFormat(QImage::Format_RGBA8888),
             RendererPicture(s.destination, nullptr, &palette, 1));
  }

  void paneShowsTheRenderersPicture() {
    // What the workers draw on screen at one pixel a cell, away from the outline at (0, 0): the
    // renderer's colour for every land tile id there is, to the bit, and the stand-out colour
    // for the ids past them, which the random map holds on about three cells in four.
    PreviewSetup s;
    MapPane& pane = s.Pane(PreviewSide::Source);
    pane.SetZoomLevel(0);
    pane.horizontalScrollBar()->setValue(0);
    pane.verticalScrollBar()->setValue(0);
    // The workers draw in the background; the grab waits until the picture is complete.
    QVERIFY(WaitForPicture(pane));
    const QImage screen = pane.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const RadarPalette palette(RadarColours());
    const QImage expected =
        RendererPicture(s.source, &s.statics, &palette, 1).convertToFormat(QImage::Format_RGB32);
    int known = 0;
    // Starting at 4 keeps clear of the outline, which the region fields at 0, 0, 0, 0 put on cell
    // (0, 0).
    for (int y = 4; y < Cells; ++y) {
      for (int x = 4; x < Cells; ++x) {
        // Land ids of 0x4000 and up are drawn in the stand-out colour instead of the renderer's
        // colour.
        const bool outOfRange = CellAt(s.source, x, y, Blocks).tile >= 0x4000;
        known += outOfRange ? 0 : 1;
        const QRgb want = outOfRange ? Pixel(MapPane::OutOfRangeLandColour) : expected.pixel(x, y);
        if (screen.pixel(x, y) != want) {
          QFAIL(qPrintable(QStringLiteral("cell %1, %2 differs").arg(x).arg(y)));
        }
      }
    }
    // Both kinds of cell were looked at.
    QVERIFY(known > 20);
    // 28 x 28 = 784 cells are looked at, so at least 21 must be out of range.
    QVERIFY(known < (Cells - 4) * (Cells - 4) - 20);
  }

  void outOfRangeLandStandsOut_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("zoomLevel");
    // Two sides times four zoom levels make eight rows.
    for (const auto& [side, name] : {std::pair{PreviewSide::Source, "source"},
                                     std::pair{PreviewSide::Destination, "destination"}}) {
      for (const int level : {3, 0, -1, -2}) {
        QTest::addRow("%s, zoom level %d", name, level) << static_cast<int>(side) << level;
      }
    }
  }
  void outOfRangeLandStandsOut() {
    QFETCH(int, side);
    QFETCH(int, zoomLevel);
    PreviewSetup s;
    WriteLandIds(s);
    MapPane& pane = s.Pane(static_cast<PreviewSide>(side));
    pane.SetZoomLevel(zoomLevel);
    pane.horizontalScrollBar()->setValue(0);
    pane.verticalScrollBar()->setValue(0);
    QVERIFY(WaitForPicture(pane));
    const QImage screen = pane.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const RadarPalette palette(RadarColours());
    for (const LandIdCell& c : LandIdCells) {
      const QPoint at = pane.PointOfCell(c.cell);
      // At every level the listed cells must lie inside the grabbed view, or their colour could
      // not be read.
      QVERIFY(screen.rect().contains(at));
      const QRgb want =
          c.outOfRange ? Pixel(MapPane::OutOfRangeLandColour) : Pixel(palette.Land(c.tile));
      // Compared as QColor so a failure prints the colours.
      QCOMPARE(QColor(screen.pixel(at)), QColor(want));
    }
  }

  void standOutColourIsNoRadarColourNorGrey() {
    // No 15-bit radar colour, 0 to 0x7FFF, decodes to the stand-out colour, and no altitude grey
    // for z from -128 to 127 equals it, so it can be told apart from any real colour.
    for (unsigned colour = 0; colour <= 0x7FFF; ++colour) {
      if (RadarPalette::Decode(static_cast<std::uint16_t>(colour)) ==
          MapPane::OutOfRangeLandColour) {
        QFAIL(qPrintable(QStringLiteral("radar colour 0x%1").arg(colour, 4, 16)));
      }
    }
    for (int z = -128; z <= 127; ++z) {
      QVERIFY(AltitudeGrey(static_cast<std::int8_t>(z)) != MapPane::OutOfRangeLandColour);
    }
  }

  void statusLineNamesOutOfRangeLand() {
    PreviewSetup s;
    WriteLandIds(s);
    MapPane& pane = s.Pane(PreviewSide::Source);
    for (const LandIdCell& c : LandIdCells) {
      MoveMouse(pane.viewport(), pane.PointOfCell(c.cell));
      const QString tile = QStringLiteral("0x%1").arg(c.tile, 4, 16, QLatin1Char('0'));
      // Z is 7 for every cell WriteLandIds wrote, and only (20, 20) has a static.
      QCOMPARE(Label(*s.preview, "PreviewStatus"),
               QStringLiteral("X %1   Y %2   Tile %3%4   Z 7   Statics %5")
                   .arg(c.cell.x())
                   .arg(c.cell.y())
                   .arg(tile, c.outOfRange ? QStringLiteral(" (out of range)") : QString())
                   .arg(c.statics));
    }
  }

  void copyRedrawsTheDestination() {
    PreviewSetup s;
    Child<QCheckBox>(*s.form, "CheckBox2")->click();
    Child<QRadioButton>(*s.form, "TypKopirovani0")->click();
    const char* names[] = {"ZAX", "ZAY", "ZBX", "ZBY", "CAX", "CAY"};
    // Copies source cells 0 to 15 on both axes, blocks 0 and 1, to destination cell (8, 8).
    const QStringList values{"0", "0", "15", "15", "8", "8"};
    for (int i = 0; i < 6; ++i) s.Edit(names[i], values[i]);
    MapPane& pane = s.Pane(PreviewSide::Destination);
    // Rendered before the copy, so it shows the destination as it was.
    const QImage before = pane.RenderView().image;
    Child<QPushButton>(*s.form, "Kopirovat")->click();
    // No message means the copy was not refused.
    QCOMPARE(s.sink.Shown(), QStringList{});
    const std::vector<std::byte> copied = ReadBytes(s.Path("dst.mul"));
    QVERIFY(copied != s.destination);
    // The pane opened the files again: it shows what the copy wrote, not what it replaced.
    const RadarPalette palette(RadarColours());
    QCOMPARE(before, RendererPicture(s.destination, nullptr, &palette, 1));
    // After the copy the pane shows the bytes now in the file.
    QCOMPARE(pane.RenderView().image, RendererPicture(copied, nullptr, &palette, 1));
  }

  // Undo, and every command a Tools window runs through the history, change the files the
  // panes show: the panes read them again.
  void undoAndToolCommandsRedrawTheFiles() {
    PreviewSetup s;
    Child<QCheckBox>(*s.form, "CheckBox2")->click();
    Child<QRadioButton>(*s.form, "TypKopirovani0")->click();
    const char* names[] = {"ZAX", "ZAY", "ZBX", "ZBY", "CAX", "CAY"};
    const QStringList values{"0", "0", "15", "15", "8", "8"};
    for (int i = 0; i < 6; ++i) s.Edit(names[i], values[i]);
    MapPane& pane = s.Pane(PreviewSide::Destination);
    const RadarPalette palette(RadarColours());
    Child<QPushButton>(*s.form, "Kopirovat")->click();
    QVERIFY(ReadBytes(s.Path("dst.mul")) != s.destination);

    Child<QAction>(*s.form, "VratitPrikaz")->trigger();
    // Two messages: the question, then that the files are back.
    QCOMPARE(s.sink.Shown().size(), 2);  // the question, then that the files are back
    QVERIFY(ReadBytes(s.Path("dst.mul")) == s.destination);
    QCOMPARE(pane.RenderView().image, RendererPicture(s.destination, nullptr, &palette, 1));

    const std::vector<std::byte> rewritten = PatternMap(Blocks, Blocks, 33);
    // A command run through the history writes the destination file; the pane shows what it wrote.
    s.form->History().Run([&](Backups*) { WriteBytes(s.Path("dst.mul"), rewritten); });
    QCOMPARE(pane.RenderView().image, RendererPicture(rewritten, nullptr, &palette, 1));
    // A command that fails part way may have changed files too.
    const std::vector<std::byte> partly = PatternMap(Blocks, Blocks, 44);
    bool thrown = false;
    try {
      // The history lets the command's IoError through, caught here, and the pane still reads the
      // file the command changed before it threw.
      s.form->History().Run([&](Backups*) {
        WriteBytes(s.Path("dst.mul"), partly);
        throw IoError("stopped");
      });
    } catch (const IoError&) {
      thrown = true;
    }
    QVERIFY(thrown);
    QCOMPARE(pane.RenderView().image, RendererPicture(partly, nullptr, &palette, 1));
  }

  void zoomAndPan() {
    PreviewSetup s;
    MapPane& pane = s.Pane(PreviewSide::Source);
    // Level 3 is the largest at which all 32 cells fit in the pane.
    QCOMPARE(pane.ZoomLevel(), 3);  // the largest that shows 32 cells whole
    pane.setFocus();
    QTest::keyClick(&pane, Qt::Key_Plus);
    QCOMPARE(pane.ZoomLevel(), 4);
    QTest::keyClick(&pane, Qt::Key_Minus);
    QTest::keyClick(&pane, Qt::Key_Minus);
    QCOMPARE(pane.ZoomLevel(), 2);

    // The wheel keeps the cell under the mouse where it is.
    pane.SetZoomLevel(3);
    const QPoint at = pane.PointOfCell(QPoint(10, 8));
    // An angle delta of 240 is two wheel steps of 120, so the level goes from 3 to 5, and the pane
    // scrolls so that cell (10, 8) stays under the mouse.
    QWheelEvent wheel(QPointF(at), QPointF(pane.viewport()->mapToGlobal(at)), QPoint(),
                      QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane.viewport(), &wheel);
    QCOMPARE(pane.ZoomLevel(), 5);
    QCOMPARE(pane.CellAt(at), std::optional<QPoint>(QPoint(10, 8)));

    // Dragging with the right or the middle button moves the picture with the mouse.
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
      const QPoint from = pane.PointOfCell(QPoint(10, 8));
      // Moving the mouse by (-40, -24) scrolls by (+40, +24), so the cell grabbed stays under the
      // mouse.
      const QPoint to = from + QPoint(-40, -24);
      const int startX = pane.horizontalScrollBar()->value();
      const int startY = pane.verticalScrollBar()->value();
      QTest::mousePress(pane.viewport(), button, {}, from);
      MoveMouse(pane.viewport(), to, button);
      QTest::mouseRelease(pane.viewport(), button, {}, to);
      QCOMPARE(pane.horizontalScrollBar()->value(), startX + 40);
      QCOMPARE(pane.verticalScrollBar()->value(), startY + 24);
      QCOMPARE(pane.CellAt(to), std::optional<QPoint>(QPoint(10, 8)));
      // Panning picks no region.
      QCOMPARE(s.Region(), (QStringList{"0", "0", "0", "0"}));
    }

    // Fit goes back to level 3 and scrolls to the map's first cell.
    Child<QPushButton>(*s.preview, "SourceFit")->click();
    QCOMPARE(pane.ZoomLevel(), 3);
    QCOMPARE(pane.CellAt(QPoint(0, 0)), std::optional<QPoint>(QPoint(0, 0)));
  }

  void menuAndButtonOpenOneWindow() {
    PreviewSetup s;
    // Closing keeps the window, so the button below opens the same one again.
    s.preview->close();
    // A path changed while the window was closed is shown when it opens again.
    const std::vector<std::byte> other = PatternMap(Blocks, Blocks, 33);
    WriteBytes(s.Path("other.mul"), other);
    // The destination path changes while the window is closed.
    s.Edit("CilCesta", s.folder.File("other.mul"));
    Child<QPushButton>(*s.form, "NahledMapyTL")->click();
    QVERIFY(s.preview->isVisible());
    // Menu and button share one window: the form holds a single preview.
    QCOMPARE(s.form->findChildren<MapPreview*>().size(), 1);
    const RadarPalette palette(RadarColours());
    QCOMPARE(s.Pane(PreviewSide::Destination).RenderView().image,
             RendererPicture(other, nullptr, &palette, 1));
  }
};

}  // namespace quorvane::test

// Called from main; returns the result of qExec, which is nonzero when any test failed.
int RunMapPreviewTests(int argc, char** argv) {
  quorvane::test::MapPreviewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "mappreview_test.moc"
