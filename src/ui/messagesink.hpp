#pragma once

#include <QString>

class QWidget;

namespace quorvane {
struct ErrorReport;
}  // namespace quorvane

namespace quorvane::ui {

// Every message box of the program goes through here, so that tests can take the texts
// instead of blocking on a modal dialog.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A simple message window titled "Quorvane" with one OK button.
  virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
  // The application's error message box titled "Quorvane"; a full stop is appended when the
  // text's last character sorts after it.
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // A question titled "Quorvane" with Yes and No; true for Yes.
  virtual bool Ask(QWidget* parent, const QString& text) = 0;
};

// The real message boxes; the program makes one and hands it to its windows.
class DialogSink final : public MessageSink {
 public:
  void ShowMessage(QWidget* parent, const QString& text) override;
  void ShowError(QWidget* parent, const QString& text) override;
  bool Ask(QWidget* parent, const QString& text) override;
};

// The full-stop rule of the error box.
QString WithFullStop(const QString& text);

// Tells the user what stopped a piece of work: a refused input and a file that could not be
// opened in the simple message window, anything else in the error box.
void ShowReport(QWidget* parent, MessageSink& messages, const ErrorReport& report);

}  // namespace quorvane::ui
