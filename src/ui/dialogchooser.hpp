#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace quorvane::ui {

// The file and folder dialogs of the tool windows go through here, so that tests can answer
// them instead of blocking on a modal dialog. Nothing means the user cancelled.
class DialogChooser {
 public:
  virtual ~DialogChooser() = default;
  // A folder chooser opened on startFolder (the dialog's own default when empty) that offers
  // no way to create a folder.
  virtual std::optional<QString> ChooseFolder(QWidget* parent, const QString& startFolder) = 0;
  // An open dialog that also accepts the name of a file that does not exist. The title, when
  // given, says what is being picked where the filter alone cannot (two pictures of one kind).
  virtual std::optional<QString> ChooseOpenFile(QWidget* parent, const QString& filter,
                                                const QString& title = {}) = 0;
  // A save dialog proposing fileName that asks before an existing file is replaced.
  virtual std::optional<QString> ChooseSaveFile(QWidget* parent, const QString& fileName,
                                                const QString& filter,
                                                const QString& title = {}) = 0;
};

DialogChooser& Dialogs();
// Replaces the chooser (nullptr restores the real dialogs); returns the previous one.
DialogChooser* SetDialogChooser(DialogChooser* chooser);

}  // namespace quorvane::ui
