#include "ui/tmapextendform.hpp"

#include <QFileInfo>
#include <chrono>

#include "core/errors.hpp"
#include "core/geometry.hpp"
#include "core/recognition.hpp"
#include "tools/enlarge.hpp"
#include "ui/dialogchooser.hpp"
#include "ui/enginetexts.hpp"
#include "ui/formrows.hpp"
#include "ui/messagesink.hpp"
#include "ui/outcome.hpp"
#include "ui_tmapextendform.h"

namespace quorvane::ui {
namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TMapExtendForm::TMapExtendForm(QWidget* owner, MessageSink& messages, CommandHistory& commands)
    : ToolWindow(owner, messages, commands), ui_(std::make_unique<Ui::TMapExtendForm>()) {
  ui_->setupUi(this);
  // One information line carries the percentage too.
  BindProgress(ui_->ProgressInfo, ui_->ProgressBar, ui_->ProgressInfo);
  // Room for the longest progress line, so that the window keeps its width while it works.
  ui_->ProgressInfo->setMinimumWidth(ui_->ProgressInfo->fontMetrics().horizontalAdvance(
      QStringLiteral("Creating map with size of Mondains Legacy (100%)")));
  connect(ui_->TLMapLoad, &QPushButton::clicked, this, &TMapExtendForm::TLMapLoadClick);
  connect(ui_->SourceMap, &QLineEdit::textChanged, this, &TMapExtendForm::SourceMapChange);
  connect(ui_->TLMapSave, &QPushButton::clicked, this, &TMapExtendForm::TLMapSaveClick);
  FormCreate();
}

TMapExtendForm::~TMapExtendForm() = default;

void TMapExtendForm::FormCreate() {
  ui_->ProgressInfo->clear();
  ui_->MapInfo->setText(FromView(UnknownName));
  ui_->MapSize->setText(QStringLiteral("???"));
}

void TMapExtendForm::TLMapLoadClick() {
  const std::optional<QString> chosen =
      Dialogs().ChooseOpenFile(this, MapFilesFilter(), tr("Choose the map to enlarge"));
  if (!chosen) return;
  if (*chosen == ui_->SourceMap->text()) {
    // The same name again: the file may have changed since it was recognised.
    ui_->ProgressInfo->clear();
    ui_->ProgressBar->setValue(0);
    NazevMapy();
  } else {
    ui_->SourceMap->setText(*chosen);
  }
}

void TMapExtendForm::SourceMapChange() {
  // The field is narrower than most paths; the whole one is a hover away.
  ui_->SourceMap->setToolTip(ui_->SourceMap->text());
  // What was said of the previous map is not said of this one.
  ui_->ProgressInfo->clear();
  ui_->ProgressBar->setValue(0);
  NazevMapy();
}

void TMapExtendForm::NazevMapy() {
  const Recognition seen = Recognise(EnlargementMaps, ui_->SourceMap->text().toStdString());
  ui_->MapInfo->setText(QString::fromStdString(seen.displayName));
  ui_->MapSize->setText(QString::fromStdString(seen.sizeText));
}

void TMapExtendForm::TLMapSaveClick() {
  if (Working()) return;
  ui_->TLMapSave->setEnabled(false);
  try {
    CheckEnlargeSource(ui_->MapInfo->text().toStdString(), ui_->MapSize->text().toStdString());
  } catch (const InputRefused& refused) {
    ui_->ProgressInfo->setText(FailureLine(refused.what()));
    Sink().ShowMessage(this, EngineText(refused.what()));
    ui_->TLMapSave->setEnabled(true);
    return;
  }
  // The enlarged map usually takes the place of its source: the dialog starts in its folder
  // with its name, map5.mul for Ter Mur as map0.mul for Felucca.
  const std::optional<QString> newPath =
      Dialogs().ChooseSaveFile(this, QFileInfo(ui_->SourceMap->text()).absoluteFilePath(),
                               MapFilesFilter(), tr("Save the enlarged map as"));
  if (!newPath) {
    ui_->ProgressInfo->setText(tr("Cancelled: no map was written."));
    ui_->TLMapSave->setEnabled(true);
    return;
  }
  EnlargeRequest request;
  request.sourcePath = ui_->SourceMap->text().toStdString();
  request.sourceName = ui_->MapInfo->text().toStdString();
  request.sourceSizeText = ui_->MapSize->text().toStdString();
  request.newPath = newPath->toStdString();
  request.wholeFile = ui_->CheckBox->isChecked();

  BeginWork();
  const bool closeNow = ShowingFailures([&](Backups* backups) {
    const auto start = std::chrono::steady_clock::now();
    EnlargeMap(request, *this, backups);
    const auto worked = std::chrono::steady_clock::now() - start;
    // The engine's last word is "Done"; the line goes on to say what was made.
    ui_->ProgressInfo->setText(tr("Done. Enlarged %1 (%2) into %3 (%4) in %5")
                                   .arg(QFileInfo(ui_->SourceMap->text()).fileName(),
                                        ui_->MapSize->text(), QFileInfo(*newPath).fileName(),
                                        FromView(LargestGeometry.sizeText), Seconds(worked)));
  });
  // Enabled again after a failure too, so that another file or mode can be tried at once.
  ui_->TLMapSave->setEnabled(true);
  EndWork(closeNow);
}

}  // namespace quorvane::ui
