/*
 * Draws one map's radar picture in a scroll area and turns mouse input over it into cell hovers,
 * drags and clicks. Any change of map, zoom, scroll or size goes through ScheduleRender, which
 * runs StartRender once per event loop turn; StartRender makes a Job for the visible cells and
 * runs the renderer on a QtConcurrent worker. The worker raises rowsDone band by band and posts
 * repaints to the pane, and paintEvent draws the older picture first and then the rows of the
 * newer one drawn so far. Workers capture the pane, so CancelJobs must wait for them before it is
 * destroyed.
 */
#include "ui/mappreviewpane.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <span>

#include "core/layout.hpp"

namespace quorvane::ui {

// A picture being drawn, shared by the GUI thread and one worker. The map pointer keeps the files
// open while the worker reads them, and pixels is sized before the worker starts, so the buffer
// never moves while it is written.
struct MapPane::Job {
  std::shared_ptr<const PaneMap> map;
  View view;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  // Set by the GUI thread; the renderer sees it through RenderOptions and stops early.
  std::atomic<bool> cancel{false};
  // Rows from the top that are written and may be read by paintEvent; it only grows.
  std::atomic<int> rowsDone{0};
  std::atomic<bool> finished{false};
  QString error;  // written by the worker before finished is set
  QFuture<void> future;
};

namespace {

const QColor Background(48, 48, 48);
const QColor OutlineColour(255, 255, 0);
const QColor RedOutline(255, 0, 0);
const QColor BlockLineColour(255, 255, 255, 60);

// The sources borrow raw pointers into the PaneMap, so they stay valid only while that PaneMap
// lives; for worker renders the Job's map pointer keeps it alive.
RadarSources SourcesOf(const PaneMap& map) {
  RadarSources sources;
  sources.map = map.map.get();
  sources.shape = map.shape;
  sources.staticIndex = map.staticIndex.get();
  sources.statics = map.statics.get();
  sources.palette = map.palette ? &*map.palette : nullptr;
  return sources;
}

// False on a short read, e.g. an offset too near the end of the file, so callers never decode a
// partly filled array.
template <std::size_t N>
bool ReadExactly(const ByteSource& source, std::uint64_t offset, std::array<std::byte, N>& out) {
  return source.ReadUpTo(offset, out) == N;
}

// Little-endian: bytes 01 02 00 00 give 0x0201 = 513. The span must hold at least four bytes.
std::uint32_t Le32(std::span<const std::byte> b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

}  // namespace

// Mouse tracking on the viewport makes mouseMoveEvent, and so CellHovered, fire with no button
// held. A scroll bar action by the user clears fitted_, so that a later resize keeps the user's
// view instead of fitting again.
MapPane::MapPane(QWidget* parent) : QAbstractScrollArea(parent) {
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(160, 120);
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    connect(bar, &QScrollBar::actionTriggered, this, [this] { fitted_ = false; });
  }
}

MapPane::~MapPane() { CancelJobs(); }

// Every job is told to cancel before any is waited on, so the workers stop side by side rather
// than one after another.
void MapPane::CancelJobs() {
  for (const auto& job : running_) job->cancel = true;
  // The workers post to this pane: it must outlive them.
  for (const auto& job : running_) job->future.waitForFinished();
  running_.clear();
}

// Old jobs are cancelled but not waited on; each keeps its own map pointer, so the old files stay
// open until its worker ends.
void MapPane::SetMap(std::shared_ptr<const PaneMap> map, const QString& message) {
  const bool sameShape = map && map_ && map->shape.blocksAcross == map_->shape.blocksAcross &&
                         map->shape.blocksPerColumn == map_->shape.blocksPerColumn;
  for (const auto& job : running_) job->cancel = true;
  map_ = std::move(map);
  message_ = message;
  // A picture of the old files stays until the new one covers it, only over the same shape.
  if (!sameShape) {
    previous_.reset();
    current_.reset();
  }
  if (map_ && !sameShape) {
    Fit();
  } else {
    UpdateScrollBars();
  }
  ScheduleRender();
  viewport()->update();
}

void MapPane::SetOutline(std::optional<PaneOutline> outline) {
  outline_ = outline;
  viewport()->update();
}

// 2^level times the stretch: level -2 gives 0.25 px per cell, level 1 with stretch 1.5 gives 3.
double MapPane::Zoom() const { return std::ldexp(1.0, zoomLevel_) * stretch_; }

QSize MapPane::ContentSize() const {
  if (!map_) return {0, 0};
  // Below level 0 one screen pixel shows Scale() cells, rounded up: 100 cells at level -2 (scale
  // 4) take 25 pixels. Otherwise 100 cells at zoom 3 take 300; the small tolerance keeps a product
  // like 300.0000001 from rounding up to 301.
  const auto along = [this](int cells) {
    return zoomLevel_ < 0 ? (cells + Scale() - 1) / Scale()
                          : static_cast<int>(std::ceil(cells * Zoom() - 1e-9));
  };
  return {along(map_->shape.Width()), along(map_->shape.Height())};
}

void MapPane::UpdateScrollBars() {
  const QSize content = ContentSize();
  const QSize port = viewport()->size();
  // A map smaller than the viewport gets a range of 0 and does not scroll.
  horizontalScrollBar()->setRange(0, std::max(0, content.width() - port.width()));
  verticalScrollBar()->setRange(0, std::max(0, content.height() - port.height()));
  horizontalScrollBar()->setPageStep(port.width());
  verticalScrollBar()->setPageStep(port.height());
  horizontalScrollBar()->setSingleStep(std::max(1, port.width() / 10));
  verticalScrollBar()->setSingleStep(std::max(1, port.height() / 10));
}

void MapPane::SetZoomLevel(int level) { SetZoomLevel(level, viewport()->rect().center()); }

// Any change of level clears the stretch from Fit; the same level returns early only when nothing
// is stretched.
void MapPane::SetZoomLevel(int level, QPoint anchor) {
  level = std::clamp(level, MinZoomLevel, MaxZoomLevel);
  fitted_ = false;
  if (level == zoomLevel_ && stretch_ == 1.0) return;
  const double oldZoom = Zoom();
  // The cell under the anchor at the old zoom: anchor x 100, scroll 300, zoom 2 give cell 200. At
  // zoom 4 the scroll becomes 800 - 100 = 700, so cell 200 stays under the pointer.
  const double cellX = (anchor.x() + horizontalScrollBar()->value()) / oldZoom;
  const double cellY = (anchor.y() + verticalScrollBar()->value()) / oldZoom;
  zoomLevel_ = level;
  stretch_ = 1.0;
  // The ranges are updated first, since setValue clamps to the old range otherwise.
  UpdateScrollBars();
  horizontalScrollBar()->setValue(static_cast<int>(std::lround(cellX * Zoom())) - anchor.x());
  verticalScrollBar()->setValue(static_cast<int>(std::lround(cellY * Zoom())) - anchor.y());
  ScheduleRender();
  viewport()->update();
}

void MapPane::Fit() {
  if (!map_) return;
  const QSize port = viewport()->size();
  // Searches down from the largest level for the first that shows the whole map; a map 6144x4096
  // cells in an 800x600 pane fails at 0, -1 and -2 and stops at -3 (768x512). If none fits the
  // loop ends at MinZoomLevel.
  int level = MaxZoomLevel;
  while (level > MinZoomLevel) {
    const double zoom = std::ldexp(1.0, level);
    if (map_->shape.Width() * zoom <= port.width() &&
        map_->shape.Height() * zoom <= port.height()) {
      break;
    }
    --level;
  }
  zoomLevel_ = level;
  // A map smaller than the pane fills it: between two levels, the one that fits is stretched
  // until the map meets the pane's edge instead of leaving up to three quarters of it dark.
  stretch_ = 1.0;
  // Only levels 0 and up are stretched, because below 0 the renderer skips whole cells. The max
  // with 1 means a fitted map is never shrunk: a 300x200 map in an 800x600 pane fits at level 1
  // (600x400), and stretch min(800/600, 600/400) = 1.33 makes it 800 wide.
  if (level >= 0) {
    const double zoom = std::ldexp(1.0, level);
    stretch_ = std::max(1.0, std::min(port.width() / (map_->shape.Width() * zoom),
                                      port.height() / (map_->shape.Height() * zoom)));
  }
  fitted_ = true;
  UpdateScrollBars();
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  ScheduleRender();
  viewport()->update();
}

std::optional<QPoint> MapPane::CellAt(QPoint viewportPoint) const {
  if (!map_) return std::nullopt;
  const double zoom = Zoom();
  // Floor, not truncation, so a point left of or above the map gives a negative cell and is
  // rejected instead of landing on cell 0.
  const auto x =
      static_cast<int>(std::floor((viewportPoint.x() + horizontalScrollBar()->value()) / zoom));
  const auto y =
      static_cast<int>(std::floor((viewportPoint.y() + verticalScrollBar()->value()) / zoom));
  if (x < 0 || y < 0 || x >= map_->shape.Width() || y >= map_->shape.Height()) return std::nullopt;
  return QPoint(x, y);
}

QPoint MapPane::PointOfCell(QPoint cell) const {
  const double zoom = Zoom();
  // The middle of the cell, or of the square of cells that one pixel shows.
  const double across = std::max(1.0, zoom);
  const auto at = [&](int c, int scroll) {
    const double start = std::floor(c * zoom);
    return static_cast<int>(start + across / 2) - scroll;
  };
  return {at(cell.x(), horizontalScrollBar()->value()), at(cell.y(), verticalScrollBar()->value())};
}

std::optional<PaneCell> MapPane::CellInfo(QPoint cell) const {
  if (!map_) return std::nullopt;
  const int blocksPerColumn = map_->shape.blocksPerColumn;
  PaneCell info;
  info.x = cell.x();
  info.y = cell.y();
  std::array<std::byte, MapCellLayout::Size> bytes{};
  const auto cellOffset =
      static_cast<std::uint64_t>(CellOffset(cell.x(), cell.y(), blocksPerColumn));
  // A map cell that cannot be read gives no info at all; missing or unreadable static files still
  // give the tile and altitude.
  if (!ReadExactly(*map_->map, cellOffset, bytes)) return std::nullopt;
  info.tile = static_cast<std::uint16_t>(
      static_cast<unsigned>(bytes[MapCellLayout::TileIdOffset]) |
      static_cast<unsigned>(bytes[MapCellLayout::TileIdOffset + 1]) << 8);
  // The altitude byte is read as signed, so 0xF6 gives -10.
  info.z = static_cast<std::int8_t>(bytes[MapCellLayout::ZOffset]);
  if (!map_->staticIndex || !map_->statics) return info;

  std::array<std::byte, StaticIndexEntryLayout::Size> entry{};
  const auto entryOffset =
      static_cast<std::uint64_t>(BlockIndex(cell.x(), cell.y(), blocksPerColumn)) *
      StaticIndexEntryLayout::Size;
  if (!ReadExactly(*map_->staticIndex, entryOffset, entry)) return info;
  const std::uint32_t lookup =
      Le32(std::span(entry).subspan(StaticIndexEntryLayout::LookupOffset, 4));
  const std::uint32_t length =
      Le32(std::span(entry).subspan(StaticIndexEntryLayout::LengthOffset, 4));
  if (static_cast<std::int32_t>(lookup) == StaticIndexEntryLayout::NoStatics) return info;
  // The index length is rounded down to whole records, and so is the number of bytes actually
  // read, so a short statics file never yields a partial record.
  std::vector<std::byte> records(length / TStaticRecLayout::Size * TStaticRecLayout::Size);
  records.resize(map_->statics->ReadUpTo(lookup, records) / TStaticRecLayout::Size *
                 TStaticRecLayout::Size);
  // Statics records hold the cell's position inside its 8x8 block, so the cell is matched by x % 8
  // and y % 8.
  const auto cellX = static_cast<std::byte>(cell.x() % 8);
  const auto cellY = static_cast<std::byte>(cell.y() % 8);
  for (std::size_t at = 0; at < records.size(); at += TStaticRecLayout::Size) {
    if (records[at + TStaticRecLayout::XOffset] == cellX &&
        records[at + TStaticRecLayout::YOffset] == cellY) {
      ++info.statics;
    }
  }
  return info;
}

// The cells the viewport shows, clamped to the map; nothing when the map is empty or scrolled
// wholly off.
std::optional<MapPane::View> MapPane::VisibleView() const {
  if (!map_) return std::nullopt;
  const QSize port = viewport()->size();
  if (port.isEmpty()) return std::nullopt;
  const int scrollX = horizontalScrollBar()->value();
  const int scrollY = verticalScrollBar()->value();
  View view;
  view.scale = Scale();
  if (zoomLevel_ < 0) {
    // Pixels of the picture are those of the screen: the picture starts at the first column on it.
    view.region.x1 = scrollX * view.scale;
    view.region.y1 = scrollY * view.scale;
    view.region.x2 = (scrollX + port.width()) * view.scale - 1;
    view.region.y2 = (scrollY + port.height()) * view.scale - 1;
  } else {
    const double zoom = Zoom();
    const auto cell = [zoom](int pixel) { return static_cast<int>(std::floor(pixel / zoom)); };
    view.region.x1 = cell(scrollX);
    view.region.y1 = cell(scrollY);
    view.region.x2 = cell(scrollX + port.width() - 1);
    view.region.y2 = cell(scrollY + port.height() - 1);
  }
  view.region.x2 = std::min(view.region.x2, map_->shape.Width() - 1);
  view.region.y2 = std::min(view.region.y2, map_->shape.Height() - 1);
  if (view.region.x2 < view.region.x1 || view.region.y2 < view.region.y1) return std::nullopt;
  return view;
}

// The zero timer runs after the current event is handled, so a resize that also moves the scroll
// bars starts one render, not several.
void MapPane::ScheduleRender() {
  // Every change of one event is drawn once.
  if (renderPending_) return;
  renderPending_ = true;
  QTimer::singleShot(0, this, [this] {
    renderPending_ = false;
    StartRender();
  });
}

void MapPane::StartRender() {
  const std::optional<View> view = VisibleView();
  if (!view) return;
  // The same map and the same cells at the same scale are already drawn or being drawn.
  if (current_ && current_->map == map_ && current_->view.scale == view->scale &&
      current_->view.region.x1 == view->region.x1 && current_->view.region.y1 == view->region.y1 &&
      current_->view.region.x2 == view->region.x2 && current_->view.region.y2 == view->region.y2) {
    return;
  }
  for (const auto& job : running_) job->cancel = true;
  // Finished jobs are dropped; unfinished ones stay in running_ so that CancelJobs can still wait
  // on them.
  std::erase_if(running_, [](const auto& job) { return job->finished.load(); });
  // A picture with no rows yet would hide nothing, so the older previous_ is kept in that case.
  if (current_ && current_->rowsDone.load() > 0) previous_ = current_;

  auto job = std::make_shared<Job>();
  job->map = map_;
  job->view = *view;
  RadarView radarView;
  radarView.region = view->region;
  radarView.scale = view->scale;
  radarView.format = PixelFormat::Rgba;
  radarView.outOfRangeLand = OutOfRangeLandColour;
  auto renderer = std::make_shared<RadarRenderer>(SourcesOf(*map_), radarView);
  job->width = renderer->Width();
  job->height = renderer->Height();
  job->pixels.resize(renderer->PictureBytes());
  current_ = job;
  running_.push_back(job);

  job->future = QtConcurrent::run([this, job, renderer] {
    RenderOptions options;
    options.cancel = &job->cancel;
    // rowsDone becomes the row after the band just done; the repaint is queued to the GUI thread,
    // where the viewport lives.
    options.bandDone = [this, &job, &renderer](int band) {
      const BandRows rows = renderer->Band(band);
      job->rowsDone.store(rows.first + rows.count);
      QMetaObject::invokeMethod(
          this, [this] { viewport()->update(); }, Qt::QueuedConnection);
    };
    try {
      // A thrown error is kept as text and shown by paintEvent once finished is set.
      RenderRadar(*renderer, job->pixels, options);
    } catch (const std::exception& e) {
      job->error = QString::fromStdString(e.what());
    }
    job->finished.store(true);
    QMetaObject::invokeMethod(
        this,
        [this, job] {
          // The older picture goes only when this job is still the current one and drew every row;
          // a cancelled or failed job leaves it on screen.
          if (job == current_ && job->rowsDone.load() == job->height) previous_.reset();
          viewport()->update();
        },
        Qt::QueuedConnection);
  });
}

// A pending render means the view has changed since current_ started; only the top-left cell and
// the scale are compared with the visible view.
bool MapPane::PictureComplete() const {
  if (renderPending_ || !current_ || !current_->finished.load()) return false;
  const std::optional<View> view = VisibleView();
  return view && current_->view.region.x1 == view->region.x1 &&
         current_->view.region.y1 == view->region.y1 && current_->view.scale == view->scale;
}

// Built without OutOfRangeLandColour, so out-of-range land has the renderer's own colour, as in a
// saved file.
PanePicture MapPane::RenderView() const {
  PanePicture picture;
  const std::optional<View> view = VisibleView();
  if (!view) return picture;
  RadarView radarView;
  radarView.region = view->region;
  radarView.scale = view->scale;
  radarView.format = PixelFormat::Rgba;
  const RadarRenderer renderer(SourcesOf(*map_), radarView);
  picture.region = view->region;
  picture.scale = view->scale;
  picture.image = QImage(renderer.Width(), renderer.Height(), QImage::Format_RGBA8888);
  std::vector<std::uint8_t> pixels(renderer.PictureBytes());
  RenderRadar(renderer, pixels);
  // Copied scanline by scanline so the QImage's own row stride is honoured.
  for (int row = 0; row < renderer.Height(); ++row) {
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(renderer.RowBytes()) * row,
                renderer.RowBytes(), picture.image.scanLine(row));
  }
  return picture;
}

// Corners are inclusive: cells 8 to 15 at zoom 2 and scroll 0 give x 16, width 16.
QRectF MapPane::CellRect(const CellRegion& cells) const {
  const double zoom = Zoom();
  return {cells.x1 * zoom - horizontalScrollBar()->value(),
          cells.y1 * zoom - verticalScrollBar()->value(), (cells.x2 - cells.x1 + 1) * zoom,
          (cells.y2 - cells.y1 + 1) * zoom};
}

void MapPane::DrawJob(QPainter& painter, const Job& job) const {
  const int rows = job.rowsDone.load();
  if (rows <= 0) return;
  // The rows drawn so far, read in place: the worker never writes them again.
  const QImage image(job.pixels.data(), job.width, rows, job.width * 4, QImage::Format_RGBA8888);
  // Each picture pixel covers scale cells, each Zoom() pixels wide: at level -2, scale 4 and zoom
  // 0.25 give span 1. The current zoom and scroll are used, so an older picture is moved and
  // scaled to the current view.
  const double span = job.view.scale * Zoom();
  const QRectF target(job.view.region.x1 * Zoom() - horizontalScrollBar()->value(),
                      job.view.region.y1 * Zoom() - verticalScrollBar()->value(), job.width * span,
                      rows * span);
  painter.drawImage(target, image);
}

void MapPane::DrawBlockLines(QPainter& painter) const {
  const std::optional<View> view = VisibleView();
  if (!view) return;
  painter.setPen(QPen(BlockLineColour, 0));
  const CellRegion& r = view->region;
  const QRectF all = CellRect({0, 0, map_->shape.Width() - 1, map_->shape.Height() - 1});
  // Starts at the first multiple of 8 not left of the view (x1 13 gives 16) and goes to x2 + 1, so
  // the far edge of the last visible block is drawn; a pen width of 0 draws one pixel at any zoom.
  for (int x = (r.x1 + 7) / 8 * 8; x <= r.x2 + 1; x += 8) {
    const double at = CellRect({x, 0, x, 0}).left();
    painter.drawLine(QPointF(at, all.top()), QPointF(at, all.bottom()));
  }
  for (int y = (r.y1 + 7) / 8 * 8; y <= r.y2 + 1; y += 8) {
    const double at = CellRect({0, y, 0, y}).top();
    painter.drawLine(QPointF(all.left(), at), QPointF(all.right(), at));
  }
}

void MapPane::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), Background);
  if (!map_) {
    painter.setPen(Qt::white);
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                     message_);
    return;
  }
  // Older picture first, so the newer one's finished rows cover it and its unfinished rows leave
  // the old picture showing.
  if (previous_) DrawJob(painter, *previous_);
  if (current_) DrawJob(painter, *current_);
  if (current_ && !current_->error.isEmpty() && current_->finished.load()) {
    painter.setPen(Qt::white);
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                     current_->error);
  }
  if (zoomLevel_ >= BlockLinesLevel) DrawBlockLines(painter);
  const auto outline = [&](const CellRegion& cells, const QColor& colour) {
    painter.setPen(QPen(colour, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(CellRect(cells));
  };
  if (outline_) outline(outline_->region, outline_->red ? RedOutline : OutlineColour);
  if (dragOutline_) outline(*dragOutline_, OutlineColour.lighter());
}

void MapPane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Fitted and not moved since: the new size fits the map again, and Fit schedules the render
  // itself.
  if (fitted_) {
    Fit();
    return;
  }
  UpdateScrollBars();
  ScheduleRender();
}

// The deltas are ignored: every picture is placed from the scroll values when painted, so the
// whole viewport is drawn again.
void MapPane::scrollContentsBy(int, int) {
  ScheduleRender();
  viewport()->update();
}

void MapPane::wheelEvent(QWheelEvent* event) {
  // One notch is 120; a smaller delta in one event is dropped, and 240 zooms two levels.
  const int steps = event->angleDelta().y() / 120;
  if (steps == 0) return;
  SetZoomLevel(zoomLevel_ + steps, event->position().toPoint());
  event->accept();
}

void MapPane::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      ZoomIn();
      return;
    case Qt::Key_Minus:
      ZoomOut();
      return;
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

void MapPane::mousePressEvent(QMouseEvent* event) {
  // Only the first button pressed starts a drag; others are ignored until that one is released.
  if (dragButton_ != Qt::NoButton) return;
  dragButton_ = event->button();
  pressPoint_ = event->position().toPoint();
  panStartScroll_ = {horizontalScrollBar()->value(), verticalScrollBar()->value()};
  // Empty when the press is off the map; a left drag then draws no outline and the release emits
  // nothing.
  pressCell_ = CellAt(pressPoint_);
  event->accept();
}

void MapPane::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const std::optional<QPoint> cell = CellAt(at);
  emit CellHovered(cell ? CellInfo(*cell) : std::nullopt);
  // Right or middle drag pans: the scroll follows the pointer from where it was pressed, and the
  // fitted view is given up.
  if (dragButton_ == Qt::RightButton || dragButton_ == Qt::MiddleButton) {
    fitted_ = false;
    const QPoint moved = at - pressPoint_;
    horizontalScrollBar()->setValue(panStartScroll_.x() - moved.x());
    verticalScrollBar()->setValue(panStartScroll_.y() - moved.y());
  } else if (dragButton_ == Qt::LeftButton && pressCell_ && map_) {
    const QPoint a = *pressCell_;
    // Past the map's edge the drag keeps to the last cell.
    const double zoom = Zoom();
    // The far corner is clamped to the map, so a drag past the edge stops at the last cell; the
    // region is then ordered so x1 <= x2 and y1 <= y2.
    const int bx =
        std::clamp(static_cast<int>(std::floor((at.x() + horizontalScrollBar()->value()) / zoom)),
                   0, map_->shape.Width() - 1);
    const int by =
        std::clamp(static_cast<int>(std::floor((at.y() + verticalScrollBar()->value()) / zoom)), 0,
                   map_->shape.Height() - 1);
    const CellRegion cells{std::min(a.x(), bx), std::min(a.y(), by), std::max(a.x(), bx),
                           std::max(a.y(), by)};
    dragOutline_ = cells;
    emit Dragged(cells, false);
    viewport()->update();
  }
}

void MapPane::mouseReleaseEvent(QMouseEvent* event) {
  // Only the button that started the drag ends it.
  if (event->button() != dragButton_) return;
  dragButton_ = Qt::NoButton;
  if (event->button() != Qt::LeftButton || !pressCell_) return;
  const std::optional<CellRegion> dragged = dragOutline_;
  dragOutline_.reset();
  // Under 3 pixels of Manhattan distance counts as a click: a press at (10,10) and a release at
  // (11,11) give 2, so Clicked is emitted even if a drag outline was shown.
  const bool moved = (event->position().toPoint() - pressPoint_).manhattanLength() >= 3;
  if (dragged && moved) {
    emit Dragged(*dragged, true);
  } else {
    emit Clicked(*pressCell_);
  }
  viewport()->update();
}

}  // namespace quorvane::ui
