/*
 * Reports labels, buttons and group boxes of a window that are smaller than their text needs, by
 * font metrics or size hint, or that reach past the window's right edge, and saves a grab of the
 * window when an environment variable names a folder.
 */
#include "support/uncut.hpp"

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

namespace quorvane::test {

QStringList CutTexts(QWidget* window) {
  QStringList cut;
  // Widgets hidden inside the window are skipped; the right-edge test maps the widget's top-right
  // corner into window coordinates.
  const auto check = [&](QWidget* w, int neededWidth, int neededHeight) {
    if (!w->isVisibleTo(window)) return;
    if (w->width() < neededWidth || w->height() < neededHeight ||
        w->mapTo(window, QPoint(w->width(), 0)).x() > window->width()) {
      // An entry reads like "ok (60x20 for 75x18)": object name, actual size, needed size.
      cut << QStringLiteral("%1 (%2x%3 for %4x%5)")
                 .arg(w->objectName())
                 .arg(w->width())
                 .arg(w->height())
                 .arg(neededWidth)
                 .arg(neededHeight);
    }
  };
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    // A label with a buddy draws its "&" as the underline of the next letter.
    const int flags = label->buddy() != nullptr ? Qt::TextShowMnemonic : 0;
    const QSize text = label->fontMetrics().size(flags, label->text());
    check(label, text.width(), text.height());
  }
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (button->text().isEmpty()) continue;
    if (qobject_cast<QPushButton*>(button) != nullptr) {
      // Push buttons ask for a wide minimum in some styles; what matters is the text and margins.
      const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
      const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
      check(button, text.width() + 2 * margin, text.height());
    } else {
      check(button, button->sizeHint().width(), button->sizeHint().height());
    }
  }
  for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
    // Only the title's width counts; a needed height of 0 never reports a group box.
    check(box, box->fontMetrics().horizontalAdvance(box->title()), 0);
  }
  return cut;
}

void SaveGrab(QWidget* window, const QString& fileName) {
  const QString folder = qEnvironmentVariable("QUORVANE_GRAB_DIR");
  // Unset, no picture is saved.
  if (folder.isEmpty()) return;
  window->grab().save(QDir(folder).filePath(fileName));
}

}  // namespace quorvane::test
