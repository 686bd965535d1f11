#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "core/progress.hpp"

class QCloseEvent;
class QLabel;
class QProgressBar;

namespace quorvane {
class Backups;
}  // namespace quorvane

namespace quorvane::ui {

class CommandHistory;
class MessageSink;

// A tool window that does its work inside its button's handler and shows the progress in its
// own controls. A close asked for while it works takes effect when the work is done, so the
// window never goes while files are being written.
class ToolWindow : public QDialog, protected quorvane::ProgressWindow {
  Q_OBJECT

 public slots:
  void reject() override;

 protected:
  // The sink shows what stopped the work; the history runs it, so that it can be taken back.
  ToolWindow(QWidget* owner, MessageSink& messages, CommandHistory& commands);

  MessageSink& Sink() const { return messages_; }

  void closeEvent(QCloseEvent* event) override;

  // The controls the engine's progress goes to; the percent text may share the info label.
  void BindProgress(QLabel* info, QProgressBar* bar, QLabel* percentText);

  bool Working() const { return working_; }
  void BeginWork() { working_ = true; }
  // Closes now when asked to, or when a close was put off during the work.
  void EndWork(bool closeNow = false);
  // Runs the work and shows what stopped it, if anything, also in the information line. True
  // when a file could not be opened or created: the window then has to close.
  bool ShowingFailures(const std::function<void(Backups*)>& work);

  void SetInfo(const std::string& text) override;
  // The tool windows have no second line.
  void SetSecondLine(const std::string& text) override;
  void SetPercent(int percent) override;
  void SetBar(int position, int maximum) override;
  void SetPercentText(const std::string& text) override;
  void ProcessMessages() override;
  void Linger(std::chrono::milliseconds duration) override;

 private:
  MessageSink& messages_;
  CommandHistory& commands_;
  QLabel* info_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* percentText_ = nullptr;
  bool working_ = false;
  bool closeWhenDone_ = false;
};

}  // namespace quorvane::ui
