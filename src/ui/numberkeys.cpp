/*
 * Filters key presses for the number fields by the characters a key would type. PassesKey rejects
 * the key at the first printable character outside the allowed set. The two public functions
 * differ only in whether the hexadecimal characters belong to that set.
 */
#include "ui/numberkeys.hpp"

#include <QKeyEvent>

namespace quorvane::ui {

namespace {

bool PassesKey(const QKeyEvent& key, bool hexadecimal) {
  // Shortcuts pass before the text is looked at, so pasting is left to the field.
  if (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return true;
  for (const QChar c : key.text()) {
    // A key whose text is empty or not printable, such as an arrow or backspace, ends in the final
    // true.
    if (!c.isPrint()) continue;
    if (c == QLatin1Char('-') || c == QLatin1Char('+') ||
        (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
      continue;
    }
    // Letters are compared in lower case. Typing 'F' after "0x" passes as 'f', while 'g' fails in
    // either field.
    const QChar lower = c.toLower();
    const bool hexLetter = lower >= QLatin1Char('a') && lower <= QLatin1Char('f');
    if (hexadecimal && (hexLetter || c == QLatin1Char('$') || lower == QLatin1Char('x'))) continue;
    return false;
  }
  return true;
}

}  // namespace

bool PassesNumberKey(const QKeyEvent& key) { return PassesKey(key, false); }

bool PassesHexNumberKey(const QKeyEvent& key) { return PassesKey(key, true); }

}  // namespace quorvane::ui
