/*
 * Reads the text colour a line edit draws with, and the one the style gives line edits.
 */
#include "support/controls.hpp"

#include <QApplication>
#include <QPalette>

namespace quorvane::test {

QColor TextColour(const QLineEdit* field) {
  return field->palette().color(QPalette::Active, QPalette::Text);
}

QColor NormalColour() {
  return QApplication::palette("QLineEdit").color(QPalette::Active, QPalette::Text);
}

}  // namespace quorvane::test
