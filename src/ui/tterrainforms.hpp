#pragma once

#include <QList>
#include <QPair>
#include <functional>

#include "ui/toolwindow.hpp"

class QCheckBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QShowEvent;

namespace quorvane::ui {

// What the two terrain windows share: the map and its height, the two picture rows, the button
// with the information line and bar under it, and the engine's progress shown in them.
class TerrainWindow : public ToolWindow {
  Q_OBJECT

 protected:
  // `saving`: the picture buttons ask where to write, else which picture to read.
  TerrainWindow(QWidget* owner, MessageSink& messages, CommandHistory& commands,
                const QString& buttonText, bool saving);

  // The two pictures' rows, where the window wants them among its own rows.
  void AddPictureRows();
  // Puts the rows, the button and its lines in place, once every row was added.
  void Arrange();
  // Runs the work as every command of the windows runs, with the button off meanwhile.
  void Run(const std::function<void(Backups*, ProgressWindows&)>& work);

  void showEvent(QShowEvent* event) override;

  QLineEdit* map_;
  QLineEdit* height_;
  QLineEdit* altitude_;
  QLineEdit* tiles_;
  QPushButton* run_;
  QLabel* information_;
  QProgressBar* bar_;
  QFormLayout* rows_;

 private:
  QList<QPair<QLabel*, QHBoxLayout*>> pictureRows_;
};

// Tools -> "Export terrain...": writes the altitudes and the tiles of a region as pictures that
// a paint program opens, each knowing the region it shows. The region and the map come from the
// main window's source.
//   MapPath, MapBrowse, MapHeight    the map, and its height when the program does not know it
//   X1, Y1, X2, Y2                   the region, both corners included
//   AltitudePath, AltitudeBrowse     the 8-bit grey picture to write, empty for none
//   TilesPath, TilesBrowse           the 16-bit grey picture to write, empty for none
//   ExportButton, Information, ProgressBar
class TExportTerrainForm : public TerrainWindow {
  Q_OBJECT

 public:
  TExportTerrainForm(QWidget* owner, MessageSink& messages, CommandHistory& commands);

  void SetSource(const QString& map, const QString& height, const QString& x1, const QString& y1,
                 const QString& x2, const QString& y2);

 private:
  void ExportClick();

  QLineEdit* x1_;
  QLineEdit* y1_;
  QLineEdit* x2_;
  QLineEdit* y2_;
};

// Tools -> "Import terrain...": puts painted pictures back into a map, a transparent pixel
// leaving its cell as it is; the statics on a changed cell follow its altitude when the static
// index and statics are given. The map, the place and the statics come from the main window's
// destination (the statics only when it copies statics).
//   MapPath, MapBrowse, MapHeight
//   AltitudePath, AltitudeBrowse, TilesPath, TilesBrowse   the pictures to read
//   X, Y                  the cell of the pictures' top left pixel
//   PlaceFromRegion       or put them back on the cells they were exported from
//   StaidxPath, StaidxBrowse, StaticsPath, StaticsBrowse   empty: the statics are not touched
//   StaticsFollow         the statics move with the land (unticked: they keep their altitude)
//   InMemory              load the files into memory (unticked: work in the files themselves)
//   ImportButton, Information, ProgressBar
class TImportTerrainForm : public TerrainWindow {
  Q_OBJECT

 public:
  TImportTerrainForm(QWidget* owner, MessageSink& messages, CommandHistory& commands);

  // Empty statics paths leave the statics alone.
  void SetDestination(const QString& map, const QString& height, const QString& x, const QString& y,
                      const QString& staidx, const QString& statics, bool inMemory);

 private:
  void ImportClick();

  QLineEdit* x_;
  QLineEdit* y_;
  QCheckBox* fromRegion_;
  QLineEdit* staidx_;
  QLineEdit* statics_;
  QCheckBox* follow_;
  QCheckBox* inMemory_;
};

}  // namespace quorvane::ui
