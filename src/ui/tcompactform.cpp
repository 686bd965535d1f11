#include "ui/tcompactform.hpp"

#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "core/errorreport.hpp"
#include "tools/compact.hpp"
#include "ui/commandhistory.hpp"
#include "ui/formrows.hpp"
#include "ui/messagesink.hpp"
#include "ui/windowfit.hpp"

namespace quorvane::ui {
namespace {

std::string FileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

TCompactForm::TCompactForm(QWidget* owner, MessageSink& messages, CommandHistory& commands)
    : QDialog(owner),
      messages_(messages),
      commands_(commands),
      map_(Field(this, "MapPath")),
      staidx_(Field(this, "StaidxPath")),
      statics_(Field(this, "StaticsPath")),
      height_(Field(this, "MapHeight")),
      compact_(new QPushButton(QStringLiteral("&Compact"), this)),
      summary_(new QLabel(this)) {
  setObjectName(QStringLiteral("TCompactForm"));
  setWindowTitle(QStringLiteral("Compact statics"));
  compact_->setObjectName(QStringLiteral("CompactButton"));
  summary_->setObjectName(QStringLiteral("Summary"));
  summary_->setWordWrap(true);
  map_->setPlaceholderText(QStringLiteral("the one beside the static index when empty"));
  height_->setPlaceholderText(QStringLiteral("only for a map of an unknown size"));

  auto* mapBrowse = new QPushButton(QStringLiteral("..."), this);
  mapBrowse->setObjectName(QStringLiteral("MapBrowse"));
  auto* mapRow = new QHBoxLayout;
  mapRow->addWidget(map_, 1);
  mapRow->addWidget(mapBrowse);
  auto* paths = new QFormLayout;
  paths->addRow(LabelOf(this, QStringLiteral("&Map:"), map_), mapRow);
  paths->addRow(LabelOf(this, QStringLiteral("Static &index:"), staidx_),
                PathRow(this, staidx_, "StaidxBrowse", QStringLiteral("Staidx MUL (*.mul)")));
  paths->addRow(LabelOf(this, QStringLiteral("&Statics:"), statics_),
                PathRow(this, statics_, "StaticsBrowse", QStringLiteral("Statics MUL (*.mul)")));
  paths->addRow(LabelOf(this, QStringLiteral("Map &height:"), height_), height_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(paths);
  layout->addWidget(compact_);
  layout->addWidget(summary_);
  // Room for long paths where the screen has it; on a small screen no more than it has.
  const int pathWidth = staidx_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48;
  resize(QSize(std::max(520, pathWidth + 160), std::max(160, sizeHint().height()))
             .boundedTo(RoomForClientArea(this)));

  connect(mapBrowse, &QPushButton::clicked, this, &TCompactForm::MapBrowseClick);
  connect(compact_, &QPushButton::clicked, this, &TCompactForm::CompactClick);
}

void TCompactForm::SetPaths(const QString& map, const QString& staidx, const QString& statics) {
  map_->setText(map);
  staidx_->setText(staidx);
  statics_->setText(statics);
}

void TCompactForm::MapBrowseClick() { PickMapWithStatics(this, map_, staidx_, statics_); }

void TCompactForm::CompactClick() {
  summary_->clear();
  const CompactRequest request{FileName(staidx_->text()), FileName(statics_->text()),
                               FileName(map_->text()), height_->text().trimmed().toStdString()};
  compact_->setEnabled(false);
  const auto failure = Attempt([&] {
    SilentProgress progress;
    CompactResult result;
    commands_.Run([&](Backups* backups) { result = CompactStatics(request, progress, backups); });
    if (!result.written) {
      summary_->setText(QStringLiteral("The statics are already compact (%1 bytes); nothing was "
                                       "written.")
                            .arg(result.bytesAfter));
      return;
    }
    summary_->setText(QStringLiteral("Statics: %1 bytes before, %2 after; %3 of %4 blocks have "
                                     "statics.")
                          .arg(result.bytesBefore)
                          .arg(result.bytesAfter)
                          .arg(result.blocksWithStatics)
                          .arg(result.entries));
  });
  compact_->setEnabled(true);
  if (failure) ShowReport(this, messages_, *failure);
}

// The frame is known from now on; the window stays inside the screen with it.
void TCompactForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  KeepOnScreen(this);
}

}  // namespace quorvane::ui
