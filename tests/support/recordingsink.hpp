#pragma once

#include <QString>
#include <QStringList>

#include "ui/messagesink.hpp"

namespace quorvane::test {

// Takes the place of the message boxes in the windows it is handed to: keeps every text as the user
// would read it, as "message: ..." for the simple message window or "error: ..." for the error box
// (with the full stop that box adds), in order.
class RecordingSink final : public ui::MessageSink {
 public:
  RecordingSink() = default;
  RecordingSink(const RecordingSink&) = delete;
  RecordingSink& operator=(const RecordingSink&) = delete;

  void ShowMessage(QWidget* parent, const QString& text) override;
  void ShowError(QWidget* parent, const QString& text) override;
  // Kept as "question: ..."; answered with the answer set last (Yes at first).
  bool Ask(QWidget* parent, const QString& text) override;
  void SetAnswer(bool yes) { answer_ = yes; }

  const QStringList& Shown() const { return shown_; }
  void Clear() { shown_.clear(); }

 private:
  QStringList shown_;
  bool answer_ = true;
};

}  // namespace quorvane::test
