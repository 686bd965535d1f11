#pragma once

class QKeyEvent;

namespace quorvane::ui {

// The filter of the tool windows' number fields: a typed character passes when it is a digit or
// "-" (backspace and other control keys are not typed characters and always pass); shortcuts
// such as Ctrl+V are left to the field.
bool PassesNumberKey(const QKeyEvent& key);

}  // namespace quorvane::ui
