#pragma once

#include <QString>
#include <QWidget>
#include <string_view>

namespace quorvane::test {

inline QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The window's control of that object name; a missing control ends the test program at once.
template <typename T>
T* Child(QWidget& form, const char* name) {
  T* child = form.findChild<T*>(name);
  if (child == nullptr) qFatal("no control %s", name);
  return child;
}

}  // namespace quorvane::test
