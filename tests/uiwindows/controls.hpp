#pragma once

#include <QRegularExpression>
#include <QString>
#include <QWidget>
#include <string_view>

namespace quorvane::test {

inline QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An outcome line with its measured time ("in 0.3 s") written as "in # s", to compare whole.
inline QString Timeless(QString text) {
  static const QRegularExpression time(QStringLiteral("in [0-9]+\\.[0-9] s"));
  return text.replace(time, QStringLiteral("in # s"));
}

// The window's control of that object name; a missing control ends the test program at once.
template <typename T>
T* Child(QWidget& form, const char* name) {
  T* child = form.findChild<T*>(name);
  if (child == nullptr) qFatal("no control %s", name);
  return child;
}

}  // namespace quorvane::test
