#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace quorvane::ui {

// The file and folder dialogs of the tool windows go through here, so that tests can answer
// them instead of blocking on a modal dialog. Nothing means the user cancelled. The title names
// what the dialog picks ("Choose the map to enlarge"); without one the system's own shows.
// A title is given last and may be left out, so every call reads as before.
class DialogChooser {
 public:
  virtual ~DialogChooser() = default;
  // A folder chooser opened on startFolder (the dialog's own default when empty) that offers
  // no way to create a folder.
  virtual std::optional<QString> ChooseFolder(QWidget* parent, const QString& startFolder,
                                              const QString& title = QString()) = 0;
  // An open dialog that also accepts the name of a file that does not exist.
  virtual std::optional<QString> ChooseOpenFile(QWidget* parent, const QString& filter,
                                                const QString& title = QString()) = 0;
  // A save dialog proposing fileName (a name, or a path whose folder it opens in) that asks
  // before an existing file is replaced.
  virtual std::optional<QString> ChooseSaveFile(QWidget* parent, const QString& fileName,
                                                const QString& filter,
                                                const QString& title = QString()) = 0;
};

DialogChooser& Dialogs();
// Replaces the chooser (nullptr restores the real dialogs); returns the previous one.
DialogChooser* SetDialogChooser(DialogChooser* chooser);

}  // namespace quorvane::ui
