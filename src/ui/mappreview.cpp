/*
 * Shows the main window's source and destination maps in two panes and ties them to its copy
 * fields. FormPreviewHost reads paths, path colours and coordinates from the main window's widgets
 * by object name, and passes on their changes as PreviewHost signals. MapPreview reloads both
 * panes when the files change or a copy finishes, and redraws the outlines when the coordinates
 * change. It also writes a dragged region or a clicked place back into the coordinate fields,
 * which then raise CoordinatesChanged and redraw the outlines. While the window is hidden, loading
 * waits until it is shown.
 */
#include "ui/mappreview.hpp"

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "copy/coordinatechecks.hpp"
#include "core/errorreport.hpp"
#include "core/errors.hpp"
#include "core/filelock.hpp"
#include "core/layout.hpp"
#include "core/recognition.hpp"
#include "render/pngwriter.hpp"
#include "render/radarcommand.hpp"
#include "ui/dialogchooser.hpp"
#include "ui/enginetexts.hpp"
#include "ui/formrows.hpp"
#include "ui/mappreviewpane.hpp"
#include "ui/messagesink.hpp"
#include "ui/tquorvaneform.hpp"
#include "ui/windowfit.hpp"

namespace quorvane::ui {
namespace {

// The main window marks an existing path with this green and a refused coordinate with this red;
// only these exact colours count.
const QColor PathGreen(0, 128, 0);
const QColor FieldRed(255, 0, 0);

std::string FileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The main window's coordinate fields by their object names, in the order of CoordinateField.
constexpr const char* CoordinateNames[] = {"ZAX", "ZAY", "ZBX", "ZBY", "CAX", "CAY"};

// This reads the active text colour of the field's palette, so it sees only what the main window
// sets there.
bool HasColour(const QLineEdit* field, const QColor& colour) {
  return field->palette().color(QPalette::Active, QPalette::Text) == colour;
}

// A base-10 number; an empty text, letters or a value outside int give nullopt.
std::optional<int> Number(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

// The corners are inclusive and must lie below Width and Height. With a width of 6144, x2 = 6143
// fits and x2 = 6144 does not.
bool Inside(const CellRegion& cells, const MapShape& shape) {
  return cells.x1 >= 0 && cells.y1 >= 0 && cells.x1 <= cells.x2 && cells.y1 <= cells.y2 &&
         cells.x2 < shape.Width() && cells.y2 < shape.Height();
}

// Statics that travel in whole blocks take the region to the blocks it touches.
CellRegion SnapToBlocks(const CellRegion& cells) {
  // For example, x from 13 to 20 becomes 8 to 23: 13 / 8 * 8 = 8, and 20 / 8 * 8 + 7 = 23.
  return {cells.x1 / 8 * 8, cells.y1 / 8 * 8, cells.x2 / 8 * 8 + 7, cells.y2 / 8 * 8 + 7};
}

// Load calls this inside Attempt, which turns a failure here into the pane's message. Statics are
// opened only when both of their paths are green. A chosen colours file takes precedence over one
// found beside the map, and with neither the map has no palette.
std::shared_ptr<const PaneMap> OpenPaneMap(const PreviewFiles& files, const QString& colours) {
  auto map = std::make_shared<PaneMap>();
  const std::string mapPath = FileName(files.map);
  // Read while no command writes them, and after any command stopped halfway is finished.
  CommandLocks locks;
  // The locks live until the function returns, so every file is opened while they are held.
  locks.ForReading(mapPath);
  if (files.staticIndexGreen && files.staticsGreen) {
    locks.ForReading(FileName(files.staticIndex));
    locks.ForReading(FileName(files.statics));
  }
  map->map = OpenMapBytes(mapPath);
  // The typed height is passed on for a map whose size is not recognised.
  map->shape = ShapeOfMap(Recognise(MainWindowMaps, mapPath), map->map->Size(),
                          files.customHeight.toStdString());
  if (files.staticIndexGreen && files.staticsGreen) {
    map->staticIndex = FileByteSource::Open(FileName(files.staticIndex), "Read static index");
    map->statics = FileByteSource::Open(FileName(files.statics), "Read statics");
  }
  const std::string palette = colours.isEmpty() ? FindRadarColours(mapPath) : FileName(colours);
  if (!palette.empty()) map->palette = RadarPalette::Load(palette);
  return map;
}

}  // namespace

// ---- The main window as host ----------------------------------------------------------------

FormPreviewHost::FormPreviewHost(TQuorvaneForm& form) : PreviewHost(&form), form_(form) {
  // A change to any path or to either height field reloads the preview.
  for (const char* name : {"ZdrojCesta", "ZCestaStaidx", "ZCestaStatics", "CilCesta",
                           "CCestaStaidx", "CCestaStatics", "SCMapY", "DCMapY"}) {
    connect(Field(name), &QLineEdit::textChanged, this, &PreviewHost::FilesChanged);
  }
  for (const char* name : CoordinateNames) {
    connect(Field(name), &QLineEdit::textChanged, this, &PreviewHost::CoordinatesChanged);
  }
  // This checkbox takes part in StaticsInBlocks, so toggling it counts as a change of coordinates.
  connect(form_.findChild<QCheckBox*>(QStringLiteral("CheckBox1")), &QCheckBox::toggled, this,
          &PreviewHost::CoordinatesChanged);
  connect(&form_, &TQuorvaneForm::CopyFinished, this, &PreviewHost::CopyFinished);
}

QLineEdit* FormPreviewHost::Field(const char* name) const {
  return form_.findChild<QLineEdit*>(QString::fromLatin1(name));
}

QLineEdit* FormPreviewHost::CoordinateEdit(CoordinateField field) const {
  return Field(CoordinateNames[static_cast<std::size_t>(field)]);
}

PreviewFiles FormPreviewHost::Files(PreviewSide side) const {
  const bool source = side == PreviewSide::Source;
  const QLineEdit* map = Field(source ? "ZdrojCesta" : "CilCesta");
  const QLineEdit* index = Field(source ? "ZCestaStaidx" : "CCestaStaidx");
  const QLineEdit* statics = Field(source ? "ZCestaStatics" : "CCestaStatics");
  PreviewFiles files;
  files.map = map->text();
  files.staticIndex = index->text();
  files.statics = statics->text();
  files.customHeight = Field(source ? "SCMapY" : "DCMapY")->text();
  // Green means the main window found the file; Load refuses a map that is not green, and
  // OpenPaneMap opens statics only when both are green.
  files.mapGreen = HasColour(map, PathGreen);
  files.staticIndexGreen = HasColour(index, PathGreen);
  files.staticsGreen = HasColour(statics, PathGreen);
  return files;
}

QString FormPreviewHost::Coordinate(CoordinateField field) const {
  return CoordinateEdit(field)->text();
}

bool FormPreviewHost::CoordinateRed(CoordinateField field) const {
  return HasColour(CoordinateEdit(field), FieldRed);
}

void FormPreviewHost::SetCoordinate(CoordinateField field, const QString& text) {
  CoordinateEdit(field)->setText(text);
}

// Snapping to blocks applies only when CheckBox1 is checked and ZpusobStatiky0 is the chosen radio
// button.
bool FormPreviewHost::StaticsInBlocks() const {
  return form_.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->isChecked() &&
         form_.findChild<QRadioButton*>(QStringLiteral("ZpusobStatiky0"))->isChecked();
}

namespace {

// Some styles make a push button a few pixels narrower than its text and margins, which cuts
// the end of "Radar colours...".
void RoomForText(QPushButton* button) {
  const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
  const int text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
  // For example, with a margin of 6 and text 100 pixels wide, the button is at least 112 pixels
  // wide, or its own hint if that is wider.
  button->setMinimumWidth(std::max(button->minimumSizeHint().width(), text + 2 * margin));
}

}  // namespace

// ---- The window -----------------------------------------------------------------------------

MapPreview::MapPreview(PreviewHost& host, MessageSink& messages, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(host), messages_(messages) {
  setObjectName(QStringLiteral("MapPreview"));
  setWindowTitle(tr("Map preview"));

  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto* colours = new QPushButton(tr("Radar colours..."), this);
  colours->setObjectName(QStringLiteral("PreviewColours"));
  RoomForText(colours);
  bar->addWidget(colours);
  bar->addStretch(1);
  layout->addLayout(bar);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("PreviewPanes"));
  // Neither pane can be dragged shut, so both always stay in view.
  splitter->setChildrenCollapsible(false);
  splitter_ = splitter;
  // This builds one pane column; the prefix gives the object names that tests find, such as
  // "SourceZoomIn".
  const auto addPane = [&](PreviewSide side, const QString& title, const QString& prefix) {
    auto* box = new QWidget(splitter);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(title, box), 1);
    auto* zoomOut = new QPushButton(QStringLiteral("−"), box);
    auto* zoomIn = new QPushButton(QStringLiteral("+"), box);
    auto* fit = new QPushButton(tr("Fit"), box);
    // Short, so that two panes stand side by side on an 800-pixel screen.
    auto* save = new QPushButton(tr("Save..."), box);
    save->setToolTip(tr("Save the picture of this pane as a PNG file"));
    zoomOut->setObjectName(prefix + QStringLiteral("ZoomOut"));
    zoomIn->setObjectName(prefix + QStringLiteral("ZoomIn"));
    fit->setObjectName(prefix + QStringLiteral("Fit"));
    save->setObjectName(prefix + QStringLiteral("Save"));
    for (QPushButton* button : {zoomOut, zoomIn, fit, save}) {
      // This keeps Enter from pressing a pane button.
      button->setAutoDefault(false);
      RoomForText(button);
      header->addWidget(button);
    }
    column->addLayout(header);
    auto* pane = new MapPane(box);
    pane->setObjectName(prefix + QStringLiteral("Pane"));
    column->addWidget(pane, 1);
    connect(zoomOut, &QPushButton::clicked, pane, &MapPane::ZoomOut);
    connect(zoomIn, &QPushButton::clicked, pane, &MapPane::ZoomIn);
    connect(fit, &QPushButton::clicked, pane, &MapPane::Fit);
    // The side is captured, not the pane, so SavePicture looks up the pane and its current map
    // when the button is clicked.
    connect(save, &QPushButton::clicked, this, [this, side] { SavePicture(side); });
    connect(pane, &MapPane::CellHovered, this, &MapPreview::ShowCell);
    splitter->addWidget(box);
    return pane;
  };
  source_ = addPane(PreviewSide::Source, tr("Source: drag a region"), QStringLiteral("Source"));
  destination_ = addPane(PreviewSide::Destination, tr("Destination: click to place"),
                         QStringLiteral("Destination"));
  layout->addWidget(splitter, 1);

  // A long cell line is cut rather than widening the window past the screen.
  status_ = new ElidedLabel(this);
  status_->setObjectName(QStringLiteral("PreviewStatus"));
  layout->addWidget(status_);

  connect(colours, &QPushButton::clicked, this, &MapPreview::ChooseColours);
  connect(source_, &MapPane::Dragged, this, &MapPreview::SourceDragged);
  connect(destination_, &MapPane::Clicked, this, &MapPreview::DestinationClicked);
  // A change of paths or a finished copy reloads both panes; a change of coordinates only redraws
  // the outlines.
  connect(&host_, &PreviewHost::FilesChanged, this, &MapPreview::Reload);
  connect(&host_, &PreviewHost::CopyFinished, this, &MapPreview::Reload);
  connect(&host_, &PreviewHost::CoordinatesChanged, this, &MapPreview::UpdateOutlines);

  // The window is not visible yet, so this only marks it stale, and the first show does the
  // loading.
  Reload();
}

MapPreview::~MapPreview() = default;

MapPane& MapPreview::Pane(PreviewSide side) const {
  return side == PreviewSide::Source ? *source_ : *destination_;
}

void MapPreview::SetChosenColours(const QString& path) {
  chosenColours_ = path;
  Reload();
}

void MapPreview::setVisible(bool visible) {
  // The window is placed once, before its first show; later shows keep wherever the user put it.
  if (visible && !placed_) PlaceBesideOwner();
  QWidget::setVisible(visible);
}

// For example, on a screen 1920 wide with the owner at x 0 to 799, the right strip is 1120 wide
// and the left strip has no width, so the right strip is chosen. With panes 300 wide, a handle of
// 5 and margins of 18, sideBySide is 623 and min(1120 − frame, 1000) ≥ 623, so the panes stand
// side by side within at most 1000 × 600.
void MapPreview::PlaceBesideOwner() {
  placed_ = true;
  const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  const QScreen* shownOn = owner != nullptr ? owner->screen() : screen();
  if (shownOn == nullptr) shownOn = QGuiApplication::primaryScreen();
  // With no screen at all the window is left where Qt puts it, yet placed_ is already set, so this
  // is not tried again.
  if (shownOn == nullptr) return;
  const QRect area = shownOn->availableGeometry();
  // The frame is not known before the first show: the owner's stands in for it.
  const QSize frame = owner != nullptr && owner->isVisible()
                          ? owner->frameGeometry().size() - owner->geometry().size()
                          : QSize(0, 0);
  const int paneWidth = std::max(source_->parentWidget()->minimumSizeHint().width(),
                                 destination_->parentWidget()->minimumSizeHint().width());
  const int margins = layout()->contentsMargins().left() + layout()->contentsMargins().right();
  // Side by side the panes need twice the room; one above the other, once.
  const int sideBySide = 2 * paneWidth + splitter_->handleWidth() + margins;
  const int stacked = paneWidth + margins;
  // Beside the main window, on the side with more room, where a pane fits there: the fields the
  // preview fills stay in view. Over it only where the screen has no such room.
  QRect room = area;
  if (owner != nullptr && owner->isVisible()) {
    const QRect taken = owner->frameGeometry();
    const QRect right(QPoint(taken.right() + 1, area.top()), area.bottomRight());
    const QRect left(area.topLeft(), QPoint(taken.left() - 1, area.bottom()));
    const QRect& wider = right.width() >= left.width() ? right : left;
    if (wider.width() - frame.width() >= stacked) room = wider;
  }
  // Too narrow for the two panes side by side, they stand one above the other, so that the
  // destination is on screen too; the window is then a narrow column, up to twice as high.
  const bool sideways = std::min(room.width() - frame.width(), 1000) >= sideBySide;
  splitter_->setOrientation(sideways ? Qt::Horizontal : Qt::Vertical);
  const QSize inside =
      (room.size() - frame).boundedTo(sideways ? QSize(1000, 600) : QSize(640, 1200));
  // The size grows to the minimum hint but is then bounded by the screen, so the screen wins when
  // the two disagree.
  resize(inside.expandedTo(minimumSizeHint()).boundedTo(area.size() - frame));
  move(room.topLeft());
}

void MapPreview::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // This catches up on any file change made while the window was hidden.
  if (stale_) Reload();
}

void MapPreview::Reload() {
  // A hidden window does not draw on every keystroke of a path; it catches up when shown.
  if (!isVisible()) {
    stale_ = true;
    return;
  }
  stale_ = false;
  Load(PreviewSide::Source);
  Load(PreviewSide::Destination);
  UpdateOutlines();
}

void MapPreview::Load(PreviewSide side) {
  MapPane& pane = Pane(side);
  const PreviewFiles files = host_.Files(side);
  if (!files.mapGreen) {
    // A map that is not green is not opened at all.
    pane.SetMap(nullptr, tr("No map: choose an existing map in the main window."));
    return;
  }
  // A map that cannot be drawn says why in its pane; a dialog for every keystroke in a path
  // would be in the way.
  std::shared_ptr<const PaneMap> map;
  const auto failure = Attempt([&] { map = OpenPaneMap(files, chosenColours_); });
  if (failure) {
    pane.SetMap(nullptr, EngineText(failure->text));
    return;
  }
  pane.SetMap(map);
}

std::optional<CellRegion> MapPreview::FieldRegion() const {
  const auto x1 = Number(host_.Coordinate(CoordinateField::X1));
  const auto y1 = Number(host_.Coordinate(CoordinateField::Y1));
  const auto x2 = Number(host_.Coordinate(CoordinateField::X2));
  const auto y2 = Number(host_.Coordinate(CoordinateField::Y2));
  // If any corner is not a number, both outlines are cleared.
  if (!x1 || !y1 || !x2 || !y2) return std::nullopt;
  return CellRegion{*x1, *y1, *x2, *y2};
}

std::optional<QPoint> MapPreview::FieldDestination() const {
  const auto x = Number(host_.Coordinate(CoordinateField::DestX));
  const auto y = Number(host_.Coordinate(CoordinateField::DestY));
  if (!x || !y) return std::nullopt;
  return QPoint(*x, *y);
}

void MapPreview::UpdateOutlines() {
  const std::optional<CellRegion> region = FieldRegion();
  if (!region) {
    source_->SetOutline(std::nullopt);
    destination_->SetOutline(std::nullopt);
    return;
  }
  const bool sourceFieldsRed =
      host_.CoordinateRed(CoordinateField::X1) || host_.CoordinateRed(CoordinateField::Y1) ||
      host_.CoordinateRed(CoordinateField::X2) || host_.CoordinateRed(CoordinateField::Y2);
  // With no map loaded the region is not checked against a shape; it shows red only when its
  // fields are red.
  const bool sourceFits = source_->Map() == nullptr || Inside(*region, source_->Map()->shape);
  source_->SetOutline(PaneOutline{*region, sourceFieldsRed || !sourceFits});

  const std::optional<QPoint> at = FieldDestination();
  if (!at) {
    destination_->SetOutline(std::nullopt);
    return;
  }
  // The landing is the same size as the region. For example, a region from 100,200 to 139,219
  // placed at 500,600 lands on 500,600 to 539,619.
  const CellRegion landing{at->x(), at->y(), at->x() + region->x2 - region->x1,
                           at->y() + region->y2 - region->y1};
  const bool destFieldsRed =
      host_.CoordinateRed(CoordinateField::DestX) || host_.CoordinateRed(CoordinateField::DestY);
  const bool fits = destination_->Map() == nullptr || Inside(landing, destination_->Map()->shape);
  destination_->SetOutline(PaneOutline{
      landing, destFieldsRed || !fits || region->x2 < region->x1 || region->y2 < region->y1});
}

void MapPreview::SourceDragged(const CellRegion& cells, bool finished) {
  // Only the finished drag counts; a drag still in progress leaves the fields untouched.
  if (!finished) return;
  const CellRegion picked = host_.StaticsInBlocks() ? SnapToBlocks(cells) : cells;
  // In the order they are typed: each check sees the corners set before it.
  host_.SetCoordinate(CoordinateField::X1, QString::number(picked.x1));
  host_.SetCoordinate(CoordinateField::Y1, QString::number(picked.y1));
  host_.SetCoordinate(CoordinateField::X2, QString::number(picked.x2));
  host_.SetCoordinate(CoordinateField::Y2, QString::number(picked.y2));
}

void MapPreview::DestinationClicked(QPoint cell) {
  // The destination is snapped down to its 8-cell block under the same condition as the region,
  // e.g. 13,21 becomes 8,16.
  const QPoint at = host_.StaticsInBlocks() ? QPoint(cell.x() / 8 * 8, cell.y() / 8 * 8) : cell;
  host_.SetCoordinate(CoordinateField::DestX, QString::number(at.x()));
  host_.SetCoordinate(CoordinateField::DestY, QString::number(at.y()));
}

void MapPreview::ShowCell(const std::optional<PaneCell>& cell) {
  if (!cell) {
    status_->SetWholeText(QString());
    return;
  }
  // A land tile id no client knows is drawn in a colour of its own: the line says why.
  const QString line = cell->tile >= LandTileIdLimit
                           ? tr("X %1   Y %2   Tile 0x%3 (out of range)   Z %4   Statics %5")
                           : tr("X %1   Y %2   Tile 0x%3   Z %4   Statics %5");
  // The tile is written as four hex digits, so 3 reads "0x0003".
  status_->SetWholeText(line.arg(cell->x)
                            .arg(cell->y)
                            .arg(cell->tile, 4, 16, QLatin1Char('0'))
                            .arg(cell->z)
                            .arg(cell->statics));
}

void MapPreview::SavePicture(PreviewSide side) {
  const MapPane& pane = Pane(side);
  // A pane with no map offers no save dialog.
  if (pane.Map() == nullptr) return;
  const std::optional<QString> path =
      Dialogs().ChooseSaveFile(this,
                               side == PreviewSide::Source ? QStringLiteral("source.png")
                                                           : QStringLiteral("destination.png"),
                               PictureFilter(), tr("Save the picture of the pane as"));
  if (!path) return;
  const auto failure = Attempt([&] {
    const PanePicture picture = pane.RenderView();
    // An empty picture writes nothing and reports nothing.
    if (picture.image.isNull()) return;
    const auto bytes = static_cast<std::size_t>(picture.image.sizeInBytes());
    SavePng(FileName(*path), picture.image.width(), picture.image.height(), PixelFormat::Rgba,
            std::span(picture.image.constBits(), bytes));
  });
  // Only a failure that Attempt caught is reported; a cancelled dialog returns earlier without a
  // message.
  if (failure) ShowReport(this, messages_, *failure);
}

void MapPreview::ChooseColours() {
  const std::optional<QString> path = Dialogs().ChooseOpenFile(
      this, tr("Radar colours (radarcol.mul)"), tr("Choose the radar colours file"));
  // A cancelled dialog keeps the colours chosen before.
  if (path) SetChosenColours(*path);
}

}  // namespace quorvane::ui
