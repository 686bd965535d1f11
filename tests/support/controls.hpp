#pragma once

// Finding a window's controls by their object names, and what a test reads off them.

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QString>
#include <QWidget>
#include <string_view>

namespace quorvane::test {

inline QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The window's control of that object name; a missing control ends the test program at once.
template <typename T>
T* Child(const QWidget& form, const char* name) {
  T* child = form.findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qFatal("no control %s", name);
  return child;
}

inline QString Label(const QWidget& form, const char* name) {
  return Child<QLabel>(form, name)->text();
}

// An outcome line with its measured time ("in 0.3 s") written as "in # s", to compare whole.
inline QString Timeless(QString text) {
  static const QRegularExpression time(QStringLiteral("in [0-9]+\\.[0-9] s"));
  return text.replace(time, QStringLiteral("in # s"));
}

// The main window's outcome line, its measured time written as "in # s".
inline QString Outcome(const QWidget& form) { return Timeless(Label(form, "Vysledek")); }

// The colour a field's text is drawn in, and the one the style gives a field that was never
// coloured.
QColor TextColour(const QLineEdit* field);
QColor NormalColour();
inline const QColor Green(0, 128, 0);
inline const QColor Red(255, 0, 0);

}  // namespace quorvane::test
