#include "ui/messagesink.hpp"

#include <QApplication>
#include <QMessageBox>

#include "core/errorreport.hpp"

namespace quorvane::ui {
namespace {

class DialogSink final : public MessageSink {
 public:
  void ShowMessage(QWidget* parent, const QString& text) override {
    QMessageBox::information(parent, QStringLiteral("Quorvane"), text);
  }
  void ShowError(QWidget* parent, const QString& text) override {
    QMessageBox::critical(parent, QStringLiteral("Quorvane"), WithFullStop(text));
  }
  bool Ask(QWidget* parent, const QString& text) override {
    return QMessageBox::question(parent, QStringLiteral("Quorvane"), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  }
};

DialogSink& RealSink() {
  static DialogSink sink;
  return sink;
}

MessageSink* current = nullptr;

}  // namespace

MessageSink& Messages() { return current != nullptr ? *current : RealSink(); }

MessageSink* SetMessageSink(MessageSink* sink) {
  MessageSink* previous = current;
  current = sink;
  return previous;
}

QString WithFullStop(const QString& text) {
  if (!text.isEmpty() && text.back() > QChar('.')) return text + QChar('.');
  return text;
}

void ShowReport(QWidget* parent, const ErrorReport& report) {
  const QString text = QString::fromStdString(report.text);
  if (report.kind == ErrorKind::Refused || report.kind == ErrorKind::FileOpen) {
    Messages().ShowMessage(parent, text);
  } else {
    Messages().ShowError(parent, text);
  }
}

}  // namespace quorvane::ui
