#include "ui/numberkeys.hpp"

#include <QKeyEvent>

namespace quorvane::ui {

bool PassesNumberKey(const QKeyEvent& key) {
  if (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return true;
  for (const QChar c : key.text()) {
    if (!c.isPrint()) continue;
    if (c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) continue;
    return false;
  }
  return true;
}

}  // namespace quorvane::ui
