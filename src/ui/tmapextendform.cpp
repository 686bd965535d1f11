#include "ui/tmapextendform.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QThread>
#include <new>

#include "core/errors.hpp"
#include "core/recognition.hpp"
#include "tools/enlarge.hpp"
#include "ui/dialogchooser.hpp"
#include "ui/messagesink.hpp"
#include "ui_tmapextendform.h"

namespace quorvane::ui {
namespace {

const QString kMapFilter = QStringLiteral("Ultima Online MAP (*.mul)");

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TMapExtendForm::TMapExtendForm(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TMapExtendForm>()) {
  ui_->setupUi(this);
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
  const std::optional<QString> chosen = Dialogs().ChooseOpenFile(this, kMapFilter);
  if (!chosen) return;
  if (*chosen == ui_->SourceMap->text()) {
    // The same name again: the file may have changed since it was recognised.
    NazevMapy();
  } else {
    ui_->SourceMap->setText(*chosen);
  }
}

void TMapExtendForm::SourceMapChange() {
  // The field is narrower than most paths; the whole one is a hover away.
  ui_->SourceMap->setToolTip(ui_->SourceMap->text());
  NazevMapy();
}

void TMapExtendForm::NazevMapy() {
  const Recognition seen = Recognise(EnlargementMaps, ui_->SourceMap->text().toStdString());
  ui_->MapInfo->setText(QString::fromStdString(seen.displayName));
  ui_->MapSize->setText(QString::fromStdString(seen.sizeText));
}

void TMapExtendForm::TLMapSaveClick() {
  if (working_) return;
  ui_->TLMapSave->setEnabled(false);
  try {
    CheckEnlargeSource(ui_->MapInfo->text().toStdString(), ui_->MapSize->text().toStdString());
  } catch (const InputRefused& refused) {
    Messages().ShowMessage(this, QString::fromStdString(refused.what()));
    ui_->TLMapSave->setEnabled(true);
    return;
  }
  const std::optional<QString> newPath = Dialogs().ChooseSaveFile(this, QStringLiteral("map0.mul"), kMapFilter);
  if (!newPath) {
    ui_->TLMapSave->setEnabled(true);
    return;
  }
  EnlargeRequest request;
  request.sourcePath = ui_->SourceMap->text().toStdString();
  request.sourceName = ui_->MapInfo->text().toStdString();
  request.sourceSizeText = ui_->MapSize->text().toStdString();
  request.newPath = newPath->toStdString();
  request.wholeFile = ui_->CheckBox->isChecked();

  working_ = true;
  try {
    EnlargeMap(request, *this);
  } catch (const InputRefused& refused) {
    Messages().ShowMessage(this, QString::fromStdString(refused.what()));
  } catch (const std::bad_alloc&) {
    Messages().ShowError(this, QStringLiteral("Out of memory"));
  } catch (const std::exception& failed) {
    Messages().ShowError(this, QString::fromStdString(failed.what()));
  }
  // Enabled again after a failure too, so that another file or mode can be tried at once.
  ui_->TLMapSave->setEnabled(true);
  working_ = false;
  if (closeWhenDone_) QDialog::reject();
}

void TMapExtendForm::reject() {
  // Closing while the new map is being written waits for the writing to end.
  if (working_) {
    closeWhenDone_ = true;
    return;
  }
  QDialog::reject();
}

void TMapExtendForm::closeEvent(QCloseEvent* event) {
  if (working_) {
    closeWhenDone_ = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TMapExtendForm::SetInfo(const std::string& text) { ui_->ProgressInfo->setText(QString::fromStdString(text)); }

// The window has one information line only; it carries the percentage itself.
void TMapExtendForm::SetSecondLine(const std::string&) {}

void TMapExtendForm::SetPercent(int percent) {
  SetBar(percent, 100);
  SetPercentText(std::to_string(percent) + " %");
}

void TMapExtendForm::SetBar(int position, int maximum) {
  if (ui_->ProgressBar->maximum() != maximum) ui_->ProgressBar->setRange(0, maximum);
  ui_->ProgressBar->setValue(position);
}

void TMapExtendForm::SetPercentText(const std::string& text) {
  ui_->ProgressInfo->setText(QString::fromStdString(text));
}

void TMapExtendForm::ProcessMessages() { QCoreApplication::processEvents(); }

void TMapExtendForm::Linger(std::chrono::milliseconds duration) {
  repaint();
  QThread::msleep(static_cast<unsigned long>(duration.count()));
}

}  // namespace quorvane::ui
