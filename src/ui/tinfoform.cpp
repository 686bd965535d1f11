/*
 * The about dialog, built from its designer form. Two labels act as links: the event filter turns
 * a left click on either into opening the README or the English changelog, located by DocumentPath
 * among DefaultProgramPlaces. The same paths appear as tooltips, and FormCreate writes the version
 * line.
 */
#include "ui/tinfoform.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMouseEvent>
#include <QUrl>

#include "core/version.hpp"
#include "ui/settings.hpp"
#include "ui_tinfoform.h"

namespace quorvane::ui {
namespace {

void OpenDocument(const QString& path) {
  // Whatever the system does with it, the program has nothing to add.
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace

TInfoForm::TInfoForm(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TInfoForm>()) {
  ui_->setupUi(this);
  QFont title(QStringLiteral("Arial Black"));
  // With the style hint, Qt falls back to a sans-serif font where Arial Black is not installed.
  title.setStyleHint(QFont::SansSerif);
  title.setPixelSize(43);
  title.setWeight(QFont::Black);
  ui_->TextCopy->setFont(title);
  // The tooltip shows, in native separators, the same path a click opens.
  ui_->Odkaz1->setToolTip(QDir::toNativeSeparators(ReadmePath()));
  ui_->Label1->setToolTip(QDir::toNativeSeparators(ChangeLogPath()));
  ui_->Odkaz1->installEventFilter(this);
  ui_->Label1->installEventFilter(this);
  connect(ui_->TlacitkoOK, &QPushButton::clicked, this, &TInfoForm::TlacitkoOKClick);
  FormCreate();
}

TInfoForm::~TInfoForm() = default;

QString TInfoForm::ReadmePath() {
  return DocumentPath(DefaultProgramPlaces(), QStringLiteral("README.md"));
}

QString TInfoForm::ChangeLogPath() {
  return DocumentPath(DefaultProgramPlaces(), QStringLiteral("changelog_english.txt"));
}

void TInfoForm::FormCreate() {
  ui_->VypisVerze->setText(tr("Program version : ") + QString::fromUtf8(VersionText));
}

bool TInfoForm::eventFilter(QObject* watched, QEvent* event) {
  // Only a left-button release counts, so a press followed by a drag off the label opens nothing.
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == ui_->Odkaz1) {
      Odkaz1Click();
      // Returning true keeps the label from also handling the release.
      return true;
    }
    if (watched == ui_->Label1) {
      Label1Click();
      return true;
    }
  }
  // Every other event on the labels, and every event on other objects, goes on to the base filter.
  return QDialog::eventFilter(watched, event);
}

void TInfoForm::Odkaz1Click() { OpenDocument(ReadmePath()); }

void TInfoForm::Label1Click() { OpenDocument(ChangeLogPath()); }

void TInfoForm::TlacitkoOKClick() { accept(); }

}  // namespace quorvane::ui
