#include "ui/tnovamapaform.hpp"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStringList>
#include <algorithm>
#include <chrono>

#include "core/errorreport.hpp"
#include "core/errors.hpp"
#include "core/filelock.hpp"
#include "core/outputs.hpp"
#include "tools/emptymap.hpp"
#include "ui/dialogchooser.hpp"
#include "ui/messagesink.hpp"
#include "ui/numberkeys.hpp"
#include "ui/outcome.hpp"
#include "ui_tnovamapaform.h"

namespace quorvane::ui {
namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Lives for the whole run, shared by every empty map window; not kept in the settings.
QString& Remembered() {
  static QString folder;
  return folder;
}

}  // namespace

TNovaMapaForm::TNovaMapaForm(QWidget* owner, MessageSink& messages, CommandHistory& commands)
    : ToolWindow(owner, messages, commands), ui_(std::make_unique<Ui::TNovaMapaForm>()) {
  ui_->setupUi(this);
  BindProgress(ui_->Information, ui_->ProgressBar, ui_->Dokonceno);
  for (const EmptyMapItem& item : EmptyMapItems()) {
    ui_->MapaVyber->addItem(FromView(item.text));
  }
  ui_->MapaVyber->setCurrentIndex(-1);
  // Current clients read their maps from UOP files; the statics stay MUL files either way.
  uop_ = new QCheckBox(tr("Create as UOP"), this);
  uop_->setObjectName(QStringLiteral("CheckBoxUop"));
  ui_->Volby2->insertWidget(ui_->Volby2->indexOf(ui_->CheckBox3) + 1, uop_);
  setTabOrder(ui_->CheckBox3, uop_);
  // Keeps the bar's length steady while the percentage grows from "0%" to "100 %".
  ui_->Dokonceno->setMinimumWidth(
      ui_->Dokonceno->fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
  // Nothing is done yet: the percentage starts where the bar does.
  ui_->Dokonceno->setText(QStringLiteral("0 %"));
  // Tiles are named in hexadecimal elsewhere (the preview shows "Tile 0x0003"): both fields
  // take every form the integer rule reads, up to "0xFFFF" and "-0x80", and have room to show it.
  ui_->Podklad->setMaxLength(6);
  const auto roomFor = [](QLineEdit* field, const QString& widest) {
    const int width = field->fontMetrics().horizontalAdvance(widest) +
                      field->minimumSizeHint().width() -
                      field->fontMetrics().horizontalAdvance(QLatin1Char('x'));
    field->setMinimumWidth(std::max(width, field->minimumWidth()));
    field->setMaximumWidth(std::max(width, field->maximumWidth()));
  };
  roomFor(ui_->Podklad, QStringLiteral("0xFFFF"));
  roomFor(ui_->Vyska, QStringLiteral("-0x80"));
  ui_->Vyska->installEventFilter(this);
  ui_->Podklad->installEventFilter(this);
  connect(ui_->Vytvorit, &QPushButton::clicked, this, &TNovaMapaForm::VytvoritClick);
}

TNovaMapaForm::~TNovaMapaForm() = default;

QString TNovaMapaForm::RememberedFolder() { return Remembered(); }

bool TNovaMapaForm::VyskaKeyPress(const QKeyEvent& key) { return PassesHexNumberKey(key); }

bool TNovaMapaForm::PodkladKeyPress(const QKeyEvent& key) { return PassesHexNumberKey(key); }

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
  request.uop = uop_->isChecked();
  return request;
}

void TNovaMapaForm::VytvoritClick() {
  if (Working()) return;
  // What the fields can be refused for is said before a folder is asked for: a size, and for a
  // map the altitude and the tile of its cells.
  const auto refused = Attempt([&] {
    CheckEmptyMapItem(Request(QString()));
    if (ui_->CheckBox1->isChecked()) CheckEmptyMapCell(Request(QString()));
  });
  if (refused) {
    ui_->Information->setText(FailureLine(*refused));
    ShowReport(this, Sink(), *refused);
    return;
  }
  const std::optional<QString> chosen =
      Dialogs().ChooseFolder(this, Remembered(), tr("Choose the folder for the new files"));
  if (!chosen) return;
  Remembered() = *chosen;
  const QString folder = *chosen;
  const EmptyMapItem& item = EmptyMapItems()[static_cast<std::size_t>(Request(folder).item)];
  if (!ReplacingAgreed(folder, item)) {
    ui_->Information->setText(
        tr("Cancelled: the files in %1 were kept.").arg(QDir::toNativeSeparators(folder)));
    return;
  }

  BeginWork();
  ui_->Vytvorit->setEnabled(false);
  const auto start = std::chrono::steady_clock::now();
  const bool closeNow = ShowingFailures([&](Backups* backups) {
    // One command: a refused altitude or tile, or a failure in either part, writes no file at
    // all, and "Done." means that everything asked for is in place.
    CommandLocks locks;
    CommandOutputs outputs(locks, backups);
    QStringList created;
    if (ui_->CheckBox1->isChecked()) {
      WriteEmptyMap(Request(folder), outputs, *this);
      created << FromView(item.mapFileName);
    }
    ProcessMessages();
    if (ui_->CheckBox2->isChecked()) {
      WriteEmptyStatics(Request(folder), outputs, *this);
      created << QStringLiteral("staidx%1.mul").arg(item.number)
              << QStringLiteral("statics%1.mul").arg(item.number);
    }
    ProcessMessages();
    outputs.Commit();
    ui_->Information->setText(DoneText(created, std::chrono::steady_clock::now() - start));
  });
  // Create is enabled again after an error too: the fields can be corrected and tried again.
  ui_->Vytvorit->setEnabled(true);
  EndWork(closeNow);
}

bool TNovaMapaForm::ReplacingAgreed(const QString& folder, const EmptyMapItem& item) {
  QStringList names;
  if (ui_->CheckBox1->isChecked()) {
    names << QString::fromStdString(EmptyMapFileName(item, uop_->isChecked()));
  }
  if (ui_->CheckBox2->isChecked()) {
    names << QStringLiteral("staidx%1.mul").arg(item.number)
          << QStringLiteral("statics%1.mul").arg(item.number);
  }
  QStringList existing;
  for (const QString& name : names) {
    if (QFileInfo::exists(QDir(folder).filePath(name))) existing << name;
  }
  if (existing.isEmpty()) return true;
  // An empty map over a finished one is hours of work gone: the user says so first.
  const QString last = existing.takeLast();
  const QString list =
      existing.isEmpty() ? last : tr("%1 and %2").arg(existing.join(QStringLiteral(", ")), last);
  return Sink().Ask(this, tr("%1 already holds %2. Replace with empty files?")
                              .arg(QDir::toNativeSeparators(folder), list));
}

QString TNovaMapaForm::DoneText(const QStringList& created, std::chrono::nanoseconds worked) {
  if (created.isEmpty()) {
    return tr("Done. Nothing was created: neither \"Map\" nor \"Statics\" is ticked");
  }
  QStringList names = created;
  const QString last = names.takeLast();
  const QString list =
      names.isEmpty() ? last : tr("%1 and %2").arg(names.join(QStringLiteral(", ")), last);
  return tr("Done. Created %1 in %2").arg(list, Seconds(worked));
}

}  // namespace quorvane::ui
