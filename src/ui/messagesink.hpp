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

MessageSink& Messages();
// Replaces the sink (nullptr restores the real message boxes); returns the previous one.
MessageSink* SetMessageSink(MessageSink* sink);

// The full-stop rule of the error box.
QString WithFullStop(const QString& text);

// Tells the user what stopped a piece of work: a refused input and a file that could not be
// opened in the simple message window, anything else in the error box.
void ShowReport(QWidget* parent, const ErrorReport& report);

}  // namespace quorvane::ui
