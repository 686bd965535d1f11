/*
 * A base window for tools that work on the files of one map. The constructor makes the four fields
 * before anything else. A subclass then builds its own controls, calls FileRows for the file rows
 * and SizeForPaths for its size. The accessors turn the fields into file names for the engine,
 * encoded with QFile::encodeName into the file system's 8-bit form.
 */
#include "ui/mapfilesdialog.hpp"

#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>

#include "ui/formrows.hpp"
#include "ui/windowfit.hpp"

namespace quorvane::ui {
namespace {

std::string FileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

MapFilesDialog::MapFilesDialog(QWidget* owner, MessageSink& messages)
    : QDialog(owner),
      messages_(messages),
      map_(Field(this, "MapPath")),
      staidx_(Field(this, "StaidxPath")),
      statics_(Field(this, "StaticsPath")),
      height_(Field(this, "MapHeight")) {
  // The placeholder shows only while the field is empty.
  height_->setPlaceholderText(tr("only for a map of an unknown size"));
}

// The map row is built here rather than with PathRow because its button also fills the static
// index and statics fields. The returned layout has no parent until the caller adds it.
QFormLayout* MapFilesDialog::FileRows() {
  auto* mapBrowse = new QPushButton(QStringLiteral("..."), this);
  mapBrowse->setObjectName(QStringLiteral("MapBrowse"));
  connect(mapBrowse, &QPushButton::clicked, this,
          [this] { PickMapWithStatics(this, map_, staidx_, statics_, tr("Choose the map")); });
  auto* mapRow = new QHBoxLayout;
  mapRow->addWidget(map_, 1);
  mapRow->addWidget(mapBrowse);
  auto* rows = new QFormLayout;
  rows->addRow(LabelOf(this, tr("&Map:"), map_), mapRow);
  rows->addRow(
      LabelOf(this, tr("Static &index:"), staidx_),
      PathRow(this, staidx_, "StaidxBrowse", StaidxFilter(), tr("Choose the static index file")));
  rows->addRow(
      LabelOf(this, tr("&Statics:"), statics_),
      PathRow(this, statics_, "StaticsBrowse", StaticsFilter(), tr("Choose the statics file")));
  rows->addRow(LabelOf(this, tr("Map &height:"), height_), height_);
  return rows;
}

void MapFilesDialog::SizeForPaths(QSize least) {
  // This leaves room for about 48 average characters of path plus 160 pixels for the label and
  // button. For example, with an 'x' 7 pixels wide: 7 × 48 = 336, and 336 + 160 = 496.
  const int pathWidth = map_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48;
  // The bound is applied after the max, so on a small screen the available room wins over `least`.
  resize(
      QSize(std::max(least.width(), pathWidth + 160), std::max(least.height(), sizeHint().height()))
          .boundedTo(RoomForClientArea(this)));
}

void MapFilesDialog::SetPaths(const QString& map, const QString& staidx, const QString& statics) {
  map_->setText(map);
  staidx_->setText(staidx);
  statics_->setText(statics);
}

std::string MapFilesDialog::MapFile() const { return FileName(map_->text()); }
std::string MapFilesDialog::StaidxFile() const { return FileName(staidx_->text()); }
std::string MapFilesDialog::StaticsFile() const { return FileName(statics_->text()); }
// The height is trimmed, so " 4096 " gives "4096". It is empty when nothing was typed.
std::string MapFilesDialog::HeightText() const { return height_->text().trimmed().toStdString(); }

// The frame is known from now on; the window stays inside the screen with it.
void MapFilesDialog::showEvent(QShowEvent* event) {
  // The base handles the show first; only then is the frame known for KeepOnScreen to measure.
  QDialog::showEvent(event);
  KeepOnScreen(this);
}

}  // namespace quorvane::ui
