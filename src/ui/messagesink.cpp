/*
 * Shows the program's message boxes through Qt's static QMessageBox calls, each titled "Quorvane"
 * and modal to the given parent. ShowReport turns an ErrorReport into one of them: it translates
 * the report's text with EngineText and picks the plain or the error box by the report's kind. It
 * calls through the MessageSink it is given, so the same choice holds for any other sink.
 */
#include "ui/messagesink.hpp"

#include <QApplication>
#include <QMessageBox>

#include "core/errorreport.hpp"
#include "ui/enginetexts.hpp"

namespace quorvane::ui {
void DialogSink::ShowMessage(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QStringLiteral("Quorvane"), text);
}

void DialogSink::ShowError(QWidget* parent, const QString& text) {
  // Only the error box adds the full stop.
  QMessageBox::critical(parent, QStringLiteral("Quorvane"), WithFullStop(text));
}

bool DialogSink::Ask(QWidget* parent, const QString& text) {
  // No is the default button, so pressing Enter without choosing gives false.
  return QMessageBox::question(parent, QStringLiteral("Quorvane"), text,
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

QString WithFullStop(const QString& text) {
  // The comparison is by character code. "Disk full" ends in 'l', which sorts after '.', and
  // becomes "Disk full."; "Done!" ends in '!', which sorts before '.', and stays as it is. An
  // empty text stays empty.
  if (!text.isEmpty() && text.back() > QChar('.')) return text + QChar('.');
  return text;
}

void ShowReport(QWidget* parent, MessageSink& messages, const ErrorReport& report) {
  const QString text = EngineText(report.text);
  if (report.kind == ErrorKind::Refused || report.kind == ErrorKind::FileOpen) {
    messages.ShowMessage(parent, text);
  } else {
    messages.ShowError(parent, text);
  }
}

}  // namespace quorvane::ui
