#include "ui/tnovamapaform.hpp"

#include <QKeyEvent>

#include "core/errors.hpp"
#include "core/filelock.hpp"
#include "core/outputs.hpp"
#include "tools/emptymap.hpp"
#include "ui/dialogchooser.hpp"
#include "ui/messagesink.hpp"
#include "ui/numberkeys.hpp"
#include "ui_tnovamapaform.h"

namespace quorvane::ui {
namespace {

// Lives for the whole run, shared by every empty map window; not kept in the settings.
QString& Remembered() {
  static QString folder;
  return folder;
}

}  // namespace

TNovaMapaForm::TNovaMapaForm(QWidget* owner)
    : ToolWindow(owner), ui_(std::make_unique<Ui::TNovaMapaForm>()) {
  ui_->setupUi(this);
  BindProgress(ui_->Information, ui_->ProgressBar, ui_->Dokonceno);
  for (const EmptyMapItem& item : EmptyMapItems()) {
    ui_->MapaVyber->addItem(
        QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size())));
  }
  ui_->MapaVyber->setCurrentIndex(-1);
  // Keeps the bar's length steady while the percentage grows from "0%" to "100 %".
  ui_->Dokonceno->setMinimumWidth(
      ui_->Dokonceno->fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
  ui_->Vyska->installEventFilter(this);
  ui_->Podklad->installEventFilter(this);
  connect(ui_->Vytvorit, &QPushButton::clicked, this, &TNovaMapaForm::VytvoritClick);
}

TNovaMapaForm::~TNovaMapaForm() = default;

QString TNovaMapaForm::RememberedFolder() { return Remembered(); }

bool TNovaMapaForm::VyskaKeyPress(const QKeyEvent& key) { return PassesNumberKey(key); }

bool TNovaMapaForm::PodkladKeyPress(const QKeyEvent& key) { return PassesNumberKey(key); }

bool TNovaMapaForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (watched == ui_->Vyska && !VyskaKeyPress(key)) return true;
    if (watched == ui_->Podklad && !PodkladKeyPress(key)) return true;
  }
  return QDialog::eventFilter(watched, event);
}

EmptyMapRequest TNovaMapaForm::Request(const QString& folder) const {
  EmptyMapRequest request;
  request.item = ui_->MapaVyber->currentIndex();
  request.altitudeText = ui_->Vyska->text().toStdString();
  request.tileText = ui_->Podklad->text().toStdString();
  request.folder = folder.toStdString();
  request.wholeFile = ui_->CheckBox3->isChecked();
  return request;
}

void TNovaMapaForm::VytvoritClick() {
  if (Working()) return;
  // Without a size there is nothing to write: say so before asking for a folder.
  try {
    CheckEmptyMapItem(Request(QString()));
  } catch (const InputRefused& refused) {
    Messages().ShowMessage(this, QString::fromStdString(refused.what()));
    return;
  }
  const std::optional<QString> chosen = Dialogs().ChooseFolder(this, Remembered());
  if (!chosen) return;
  Remembered() = *chosen;
  const QString folder = *chosen;

  BeginWork();
  ui_->Vytvorit->setEnabled(false);
  const bool closeNow = ShowingFailures([&] {
    // One command: a refused altitude or tile, or a failure in either part, writes no file at
    // all, and "Done." means that everything asked for is in place.
    CommandLocks locks;
    CommandOutputs outputs(locks);
    if (ui_->CheckBox1->isChecked()) UlozitMapu(Request(folder), outputs, *this);
    ProcessMessages();
    if (ui_->CheckBox2->isChecked()) UlozitStatiku(Request(folder), outputs, *this);
    ProcessMessages();
    outputs.Commit();
    ui_->Information->setText(QStringLiteral("Done."));
  });
  // Create is enabled again after an error too: the fields can be corrected and tried again.
  ui_->Vytvorit->setEnabled(true);
  EndWork(closeNow);
}

}  // namespace quorvane::ui
