/*
 * Passes the engine's progress to the info label, bar and percent text a tool window binds, and
 * keeps the window open while its work runs. BeginWork and EndWork bracket the work. Meanwhile,
 * reject and closeEvent only record that a close was asked for, and EndWork carries it out.
 * ShowingFailures runs the work through the command history and shows what stopped it.
 */
#include "ui/toolwindow.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QThread>

#include "core/errorreport.hpp"
#include "ui/commandhistory.hpp"
#include "ui/enginetexts.hpp"
#include "ui/messagesink.hpp"
#include "ui/outcome.hpp"

namespace quorvane::ui {

ToolWindow::ToolWindow(QWidget* owner, MessageSink& messages, CommandHistory& commands)
    : QDialog(owner), messages_(messages), commands_(commands) {}

void ToolWindow::BindProgress(QLabel* info, QProgressBar* bar, QLabel* percentText) {
  info_ = info;
  bar_ = bar;
  percentText_ = percentText;
}

void ToolWindow::EndWork(bool closeNow) {
  working_ = false;
  // working_ is cleared first, so this is where a close that reject or closeEvent put off is
  // finally carried out.
  if (closeNow || closeWhenDone_) QDialog::reject();
}

bool ToolWindow::ShowingFailures(const std::function<void(Backups*)>& work) {
  // Every command of a tool window keeps the backups the user asked for, and can be undone.
  const auto attempt = Attempt([&] { commands_.Run(work); });
  // An empty result means the work ran through, so there is no failure to show.
  if (!attempt) return false;
  const ErrorReport failure = WithReason(*attempt);
  // The information line keeps what stopped the work after its message has gone.
  if (info_ != nullptr) info_->setText(FailureLine(failure));
  ShowReport(this, messages_, failure);
  return failure.kind == ErrorKind::FileOpen;
}

void ToolWindow::reject() {
  if (working_) {
    closeWhenDone_ = true;
    return;
  }
  QDialog::reject();
}

void ToolWindow::closeEvent(QCloseEvent* event) {
  if (working_) {
    closeWhenDone_ = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Needs BindProgress first: this and the bar and percent setters use the bound controls without a
// null check.
void ToolWindow::SetInfo(const std::string& text) { info_->setText(EngineText(text)); }

void ToolWindow::SetSecondLine(const std::string&) {}

void ToolWindow::SetPercent(int percent) {
  SetBar(percent, 100);
  SetPercentText(std::to_string(percent) + " %");
}

void ToolWindow::SetBar(int position, int maximum) {
  if (bar_->maximum() != maximum) bar_->setRange(0, maximum);
  bar_->setValue(position);
}

void ToolWindow::SetPercentText(const std::string& text) {
  percentText_->setText(QString::fromStdString(text));
}

void ToolWindow::ProcessMessages() { QCoreApplication::processEvents(); }

void ToolWindow::Linger(std::chrono::milliseconds duration) {
  repaint();
  QThread::msleep(static_cast<unsigned long>(duration.count()));
}

}  // namespace quorvane::ui
