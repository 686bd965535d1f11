#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "render/radarrenderer.hpp"

namespace quorvane::ui {

// The files one pane draws, kept open for as long as any picture of them is being drawn.
struct PaneMap {
  std::unique_ptr<ByteSource> map;
  std::unique_ptr<ByteSource> staticIndex;  // both or neither
  std::unique_ptr<ByteSource> statics;
  std::optional<RadarPalette> palette;
  MapShape shape;
};

// A rectangle of cells, both corners included, drawn over the picture.
struct PaneOutline {
  CellRegion region;
  bool red = false;
};

// What the status line says of the cell under the mouse.
struct PaneCell {
  int x = 0, y = 0;
  std::uint16_t tile = 0;
  std::int8_t z = 0;
  int statics = 0;
};

// A picture of cells (x1 + px * scale, y1 + py * scale), RGBA.
struct PanePicture {
  CellRegion region;
  int scale = 1;
  QImage image;
};

// One map's radar picture, zoomed and scrolled. Only what is on screen is drawn, on worker
// threads, band by band as the bands arrive; a newer view cancels the picture still being drawn
// and the older picture stays on screen until the new one covers it.
class MapPane : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // Zoom levels: 2^level screen pixels per cell. Below 0 the renderer's scale skips cells.
  static constexpr int MinZoomLevel = -4;
  static constexpr int MaxZoomLevel = 5;
  // From this level on the 8x8 block lines are drawn.
  static constexpr int BlockLinesLevel = 2;
  // Cells whose land tile id no client knows are drawn on screen in this colour, over any static
  // on them. Magenta with a blue that no 5-bit radar colour decodes to, and no altitude grey, so
  // that a pixel of it is always such a cell.
  static constexpr Rgb OutOfRangeLandColour{255, 0, 250};

  explicit MapPane(QWidget* parent = nullptr);
  ~MapPane() override;

  // nullptr shows `message` instead of a map. The view is kept when the map keeps its shape.
  void SetMap(std::shared_ptr<const PaneMap> map, const QString& message = QString());
  const PaneMap* Map() const { return map_.get(); }
  QString Message() const { return message_; }

  void SetOutline(std::optional<PaneOutline> outline);
  std::optional<PaneOutline> Outline() const { return outline_; }

  int ZoomLevel() const { return zoomLevel_; }
  // Keeps the cell under anchor (a viewport point) where it is.
  void SetZoomLevel(int level, QPoint anchor);
  void SetZoomLevel(int level);
  void ZoomIn() { SetZoomLevel(zoomLevel_ + 1); }
  void ZoomOut() { SetZoomLevel(zoomLevel_ - 1); }
  // The largest zoom that shows the whole map; a map smaller than the pane is enlarged past the
  // zoom levels until it meets the pane's edge.
  void Fit();
  // Screen pixels per cell.
  double Zoom() const;

  // The cell under a viewport point; nothing off the map.
  std::optional<QPoint> CellAt(QPoint viewportPoint) const;
  // The viewport point at the middle of a cell, or of the square of cells one pixel shows.
  QPoint PointOfCell(QPoint cell) const;
  std::optional<PaneCell> CellInfo(QPoint cell) const;

  // The view as the renderer draws it, on the calling thread, without what the screen adds
  // (outlines, block lines, the colour of out-of-range land). Throws what the renderer throws.
  PanePicture RenderView() const;
  // True once the picture of the current view is drawn in full.
  bool PictureComplete() const;

 signals:
  void CellHovered(std::optional<PaneCell> cell);
  // Left button: while dragging (finished false) and when released.
  void Dragged(CellRegion cells, bool finished);
  void Clicked(QPoint cell);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Job;
  struct View {
    CellRegion region;
    int scale = 1;
  };

  int Scale() const { return zoomLevel_ < 0 ? 1 << -zoomLevel_ : 1; }
  QSize ContentSize() const;
  void UpdateScrollBars();
  std::optional<View> VisibleView() const;
  void ScheduleRender();
  void StartRender();
  void CancelJobs();
  QRectF CellRect(const CellRegion& cells) const;
  void DrawJob(QPainter& painter, const Job& job) const;
  void DrawBlockLines(QPainter& painter) const;

  std::shared_ptr<const PaneMap> map_;
  QString message_;
  std::optional<PaneOutline> outline_;
  std::optional<CellRegion> dragOutline_;
  int zoomLevel_ = 0;
  // Above 1 only after Fit, for a map smaller than the pane at zoomLevel_.
  double stretch_ = 1.0;
  // Fitted and not moved since: a new size of the pane fits the map again.
  bool fitted_ = false;
  bool renderPending_ = false;
  // The picture being drawn, and the last one on screen before it.
  std::shared_ptr<Job> current_;
  std::shared_ptr<Job> previous_;
  std::vector<std::shared_ptr<Job>> running_;
  // Dragging: the button held and where it went down.
  Qt::MouseButton dragButton_ = Qt::NoButton;
  QPoint pressPoint_;
  QPoint panStartScroll_;
  std::optional<QPoint> pressCell_;
};

}  // namespace quorvane::ui
