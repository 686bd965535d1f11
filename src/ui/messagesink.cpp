#include "ui/messagesink.hpp"

#include <QApplication>
#include <QMessageBox>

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

}  // namespace quorvane::ui
