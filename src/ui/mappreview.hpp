#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <optional>

#include "render/radarrenderer.hpp"

class QLabel;
class QSplitter;
class QLineEdit;
class QCheckBox;

namespace quorvane {
enum class CoordinateField;
}

namespace quorvane::ui {

class ElidedLabel;
class MapPane;
class MessageSink;
struct PaneCell;
class TQuorvaneForm;

enum class PreviewSide { Source, Destination };

// The files of one side of a copy as the main window names them.
struct PreviewFiles {
  QString map, staticIndex, statics;
  // Height in cells of a map the recognition does not know.
  QString customHeight;
  // Shown green: the file exists.
  bool mapGreen = false, staticIndexGreen = false, staticsGreen = false;
};

// What the preview needs of the main window. Coordinates are set as if typed, so that the
// window's own checks run.
class PreviewHost : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  virtual PreviewFiles Files(PreviewSide side) const = 0;
  virtual QString Coordinate(CoordinateField field) const = 0;
  virtual bool CoordinateRed(CoordinateField field) const = 0;
  virtual void SetCoordinate(CoordinateField field, const QString& text) = 0;
  // Statics are copied in whole 8x8 blocks: a pick starts on block corners.
  virtual bool StaticsInBlocks() const = 0;

 signals:
  void FilesChanged();
  void CoordinatesChanged();
  void CopyFinished();
};

// The host over the main window's own controls, found by their object names.
class FormPreviewHost final : public PreviewHost {
  Q_OBJECT

 public:
  explicit FormPreviewHost(TQuorvaneForm& form);
  PreviewFiles Files(PreviewSide side) const override;
  QString Coordinate(CoordinateField field) const override;
  bool CoordinateRed(CoordinateField field) const override;
  void SetCoordinate(CoordinateField field, const QString& text) override;
  bool StaticsInBlocks() const override;

 private:
  QLineEdit* Field(const char* name) const;
  QLineEdit* CoordinateEdit(CoordinateField field) const;

  TQuorvaneForm& form_;
};

// The map preview: the source and destination maps side by side, where the region is picked by
// dragging on the source and its destination by a click on the destination. Non-modal.
class MapPreview : public QWidget {
  Q_OBJECT

 public:
  // The host must outlive the window.
  MapPreview(PreviewHost& host, MessageSink& messages, QWidget* parent = nullptr);
  ~MapPreview() override;

  MapPane& Pane(PreviewSide side) const;
  // The radarcol.mul chosen in the window; empty: the one beside each map, if any.
  QString ChosenColours() const { return chosenColours_; }
  void SetChosenColours(const QString& path);

  // Opens the maps again: after a path changed, or a COPY changed the files.
  void Reload();

  // Placed beside the main window the first time it shows.
  void setVisible(bool visible) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void PlaceBesideOwner();
  void Load(PreviewSide side);
  void UpdateOutlines();
  void SourceDragged(const CellRegion& cells, bool finished);
  void DestinationClicked(QPoint cell);
  void ShowCell(const std::optional<PaneCell>& cell);
  void SavePicture(PreviewSide side);
  void ChooseColours();
  std::optional<CellRegion> FieldRegion() const;
  std::optional<QPoint> FieldDestination() const;

  PreviewHost& host_;
  MessageSink& messages_;
  MapPane* source_ = nullptr;
  MapPane* destination_ = nullptr;
  ElidedLabel* status_ = nullptr;
  QSplitter* splitter_ = nullptr;
  bool placed_ = false;
  QString chosenColours_;
  // Files changed while the window was hidden: they are opened when it shows.
  bool stale_ = true;
};

}  // namespace quorvane::ui
