#pragma once

class QKeyEvent;

namespace quorvane::ui {

// The filter of the tool windows' number fields: a typed character passes when it is a digit,
// "-" or "+" (backspace and other control keys are not typed characters and always pass); shortcuts
// such as Ctrl+V are left to the field.
bool PassesNumberKey(const QKeyEvent& key);
// The same for a field that also takes the hexadecimal forms the integer rule reads ("$10",
// "x10", "0x10"): the hexadecimal digits and the prefixes' "$", "x" and "X" pass too.
bool PassesHexNumberKey(const QKeyEvent& key);

}  // namespace quorvane::ui
