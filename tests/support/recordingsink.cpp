/*
 * Records each message, error and question as a prefixed line instead of showing a box; errors get
 * the full stop from ui::WithFullStop, and questions return the stored answer.
 */
#include "support/recordingsink.hpp"

namespace quorvane::test {

void RecordingSink::ShowMessage(QWidget*, const QString& text) {
  shown_ << QStringLiteral("message: ") + text;
}

void RecordingSink::ShowError(QWidget*, const QString& text) {
  shown_ << QStringLiteral("error: ") + ui::WithFullStop(text);
}

bool RecordingSink::Ask(QWidget*, const QString& text) {
  shown_ << QStringLiteral("question: ") + text;
  return answer_;
}

}  // namespace quorvane::test
