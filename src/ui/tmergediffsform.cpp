/*
 * A dialog that merges diff files into a map and, when given, its statics. The fields can be
 * prefilled by SetPaths, and the browse buttons change them. MergeClick turns the fields into a
 * MergeDiffsRequest and runs MergeDiffs inside CommandHistory::Run, which hands it a Backups
 * pointer. The text from MergeOutcomeText goes into the summary label. Anything thrown while the
 * request is built or merged ends the attempt and is reported after the button is enabled again.
 */
#include "ui/tmergediffsform.hpp"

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
#include "core/errors.hpp"
#include "core/intparse.hpp"
#include "tools/mergediffs.hpp"
#include "ui/commandhistory.hpp"
#include "ui/dialogchooser.hpp"
#include "ui/formrows.hpp"
#include "ui/messagesink.hpp"
#include "ui/windowfit.hpp"

namespace quorvane::ui {
namespace {

// QFile::encodeName gives the 8-bit encoding that native file APIs take, rather than the UTF-8 of
// QString::toStdString.
std::string FileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

TMergeDiffsForm::TMergeDiffsForm(QWidget* owner, MessageSink& messages, CommandHistory& commands)
    : QDialog(owner),
      messages_(messages),
      commands_(commands),
      map_(Field(this, "MapPath")),
      staidx_(Field(this, "StaidxPath")),
      statics_(Field(this, "StaticsPath")),
      folder_(Field(this, "DiffFolder")),
      number_(Field(this, "MapNumber")),
      height_(Field(this, "MapHeight")),
      merge_(new QPushButton(tr("&Merge"), this)),
      summary_(new QLabel(this)) {
  setObjectName(QStringLiteral("TMergeDiffsForm"));
  setWindowTitle(tr("Merge diff files"));
  merge_->setObjectName(QStringLiteral("MergeButton"));
  summary_->setObjectName(QStringLiteral("Summary"));
  summary_->setWordWrap(true);
  staidx_->setPlaceholderText(tr("empty to merge only the map diffs"));
  folder_->setPlaceholderText(tr("the map's folder when empty"));
  number_->setPlaceholderText(tr("from the map's name when empty"));
  height_->setPlaceholderText(tr("only for a map of an unknown size"));

  auto* mapBrowse = new QPushButton(QStringLiteral("..."), this);
  mapBrowse->setObjectName(QStringLiteral("MapBrowse"));
  auto* mapRow = new QHBoxLayout;
  mapRow->addWidget(map_, 1);
  mapRow->addWidget(mapBrowse);
  auto* folderBrowse = new QPushButton(QStringLiteral("..."), this);
  folderBrowse->setObjectName(QStringLiteral("FolderBrowse"));
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folder_, 1);
  folderRow->addWidget(folderBrowse);
  auto* paths = new QFormLayout;
  paths->addRow(LabelOf(this, tr("&Map:"), map_), mapRow);
  paths->addRow(LabelOf(this, tr("Static &index:"), staidx_),
                PathRow(this, staidx_, "StaidxBrowse", StaidxFilter()));
  paths->addRow(LabelOf(this, tr("&Statics:"), statics_),
                PathRow(this, statics_, "StaticsBrowse", StaticsFilter()));
  paths->addRow(LabelOf(this, tr("&Diff folder:"), folder_), folderRow);
  paths->addRow(LabelOf(this, tr("Map &number:"), number_), number_);
  paths->addRow(LabelOf(this, tr("Map &height:"), height_), height_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(paths);
  layout->addWidget(merge_);
  layout->addWidget(summary_);
  // Room for long paths where the screen has it; on a small screen no more than it has.
  const int pathWidth = staidx_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48;
  // For example, an x 8 pixels wide makes pathWidth 384, so the window asks for max(520, 544) =
  // 544 pixels wide and at least 200 tall. Both are then capped by the room the screen has.
  resize(QSize(std::max(520, pathWidth + 160), std::max(200, sizeHint().height()))
             .boundedTo(RoomForClientArea(this)));

  connect(mapBrowse, &QPushButton::clicked, this, &TMergeDiffsForm::MapBrowseClick);
  connect(folderBrowse, &QPushButton::clicked, this, &TMergeDiffsForm::FolderBrowseClick);
  connect(merge_, &QPushButton::clicked, this, &TMergeDiffsForm::MergeClick);
}

void TMergeDiffsForm::SetPaths(const QString& map, const QString& staidx, const QString& statics) {
  map_->setText(map);
  staidx_->setText(staidx);
  statics_->setText(statics);
}

void TMergeDiffsForm::MapBrowseClick() { PickMapWithStatics(this, map_, staidx_, statics_); }

void TMergeDiffsForm::FolderBrowseClick() {
  // The folder dialog opens at what the field holds, and a cancelled dialog leaves the field as it
  // was.
  if (const auto folder = Dialogs().ChooseFolder(this, folder_->text())) folder_->setText(*folder);
}

void TMergeDiffsForm::MergeClick() {
  summary_->clear();
  merge_->setEnabled(false);
  // Building the request happens inside Attempt too, so a refused map number stops the attempt
  // before MergeDiffs or any backup runs.
  const auto failure = Attempt([&] {
    MergeDiffsRequest request;
    request.mapPath = FileName(map_->text());
    request.staidxPath = FileName(staidx_->text());
    request.staticsPath = FileName(statics_->text());
    request.diffFolder = FileName(folder_->text());
    const QString number = number_->text().trimmed();
    // An empty or all-space field leaves request.number unset; otherwise "-1" is refused here with
    // the text as typed, and only 0 and up are stored.
    if (!number.isEmpty()) {
      const std::int32_t n = ParseInt(number.toStdString());
      if (n < 0) throw InputRefused(tr("The map number %1 is negative.").arg(number).toStdString());
      request.number = n;
    }
    // The height goes over as trimmed text, empty included.
    request.heightText = height_->text().trimmed().toStdString();
    SilentProgress progress;
    MergeDiffsResult result;
    commands_.Run([&](Backups* backups) { result = MergeDiffs(request, progress, backups); });
    QString text = QString::fromStdString(MergeOutcomeText(result));
    // The extra sentence names what the user can give to have the statics diffs merged as well.
    if (result.staticsDiffsLeft) {
      text += tr(" The statics diffs were not merged: give the static index and the statics.");
    }
    summary_->setText(text);
  });
  merge_->setEnabled(true);
  // The report goes through the same sink the dialog was given, after the merge button is enabled
  // again.
  if (failure) ShowReport(this, messages_, *failure);
}

// The frame is known from now on; the window stays inside the screen with it.
void TMergeDiffsForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  KeepOnScreen(this);
}

}  // namespace quorvane::ui
