#include "ui/tprubehform.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include "ui_tprubehform.h"

namespace quorvane::ui {

TPrubehForm::TPrubehForm(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TPrubehForm>()) {
  ui_->setupUi(this);
  // A title bar without buttons: the window belongs to its operation, not to the user.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // Keeps the bar's line steady when the text changes from "100%" to "100 %".
  ui_->ProcentText->setMinimumWidth(
      ui_->ProcentText->fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
  FitToTexts();
}

TPrubehForm::~TPrubehForm() = default;

void TPrubehForm::SetInfo(const QString& text) {
  ui_->Label1->setText(text);
  FitToTexts();
}

void TPrubehForm::SetSecondLine(const QString& text) {
  ui_->Preskoceno->setText(text);
  FitToTexts();
}

void TPrubehForm::SetPercent(int percent) {
  SetBar(percent, 100);
  SetPercentText(QString::number(percent) + QStringLiteral(" %"));
}

void TPrubehForm::SetBar(int position, int maximum) {
  if (ui_->ProgressBar->maximum() != maximum) ui_->ProgressBar->setRange(0, maximum);
  ui_->ProgressBar->setValue(position);
}

void TPrubehForm::SetPercentText(const QString& text) {
  ui_->ProcentText->setText(text);
  FitToTexts();
}

void TPrubehForm::CentreOver(const QWidget* other) {
  QRect area;
  if (other != nullptr) {
    area = other->window()->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  } else {
    return;
  }
  move(area.center() - QPoint(width() / 2, height() / 2));
}

void TPrubehForm::closeEvent(QCloseEvent* event) { event->ignore(); }

void TPrubehForm::FitToTexts() {
  // Resize now rather than at the next event round: the operation may not let one happen soon.
  layout()->invalidate();
  layout()->activate();
}

namespace {

class PrubehWindow final : public ProgressWindow {
 public:
  explicit PrubehWindow(QWidget* centreOver) : form_(std::make_unique<TPrubehForm>()) {
    form_->CentreOver(centreOver);
    if (centreOver != nullptr) {
      // Stays above the main window without being owned by it.
      form_->winId();
      if (QWindow* own = form_->windowHandle())
        own->setTransientParent(centreOver->window()->windowHandle());
    }
    form_->show();
    // Lets the window be mapped and painted before the work starts, without taking any input.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    form_->repaint();
  }

  void SetInfo(const std::string& text) override { form_->SetInfo(QString::fromStdString(text)); }
  void SetSecondLine(const std::string& text) override {
    form_->SetSecondLine(QString::fromStdString(text));
  }
  void SetPercent(int percent) override { form_->SetPercent(percent); }
  void SetBar(int position, int maximum) override { form_->SetBar(position, maximum); }
  void SetPercentText(const std::string& text) override {
    form_->SetPercentText(QString::fromStdString(text));
  }
  void ProcessMessages() override { QCoreApplication::processEvents(); }
  void Linger(std::chrono::milliseconds duration) override {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    form_->repaint();
    QThread::msleep(static_cast<unsigned long>(duration.count()));
  }

 private:
  std::unique_ptr<TPrubehForm> form_;
};

}  // namespace

PrubehProgress::PrubehProgress(QWidget* centreOver) : centreOver_(centreOver) {}

std::unique_ptr<ProgressWindow> PrubehProgress::Open() {
  return std::make_unique<PrubehWindow>(centreOver_.data());
}

}  // namespace quorvane::ui
