/*
 * Supplies the file and folder dialogs through one replaceable chooser: Dialogs() returns whatever
 * SetDialogChooser installed, or else one Qt-backed chooser made on first use. Each Qt method runs
 * a modal QFileDialog and returns the first selected path, or nothing when the user cancels.
 */
#include "ui/dialogchooser.hpp"

#include <QFileDialog>
#include <QStringList>

namespace quorvane::ui {
namespace {

// Empty when the dialog is cancelled or accepted with no selection; with several selected, only
// the first counts.
std::optional<QString> FirstChosen(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.front();
}

class RealDialogs final : public DialogChooser {
 public:
  std::optional<QString> ChooseFolder(QWidget* parent, const QString& startFolder,
                                      const QString& title) override {
    QFileDialog dialog(parent, title, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    // Qt's own dialog, because only there a read-only model removes the new-folder button.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly |
                      QFileDialog::DontUseNativeDialog);
    return FirstChosen(dialog);
  }

  std::optional<QString> ChooseOpenFile(QWidget* parent, const QString& filter,
                                        const QString& title) override {
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile accepts a name whether or not the file exists, so callers opening a file see the
    // path unchecked.
    dialog.setFileMode(QFileDialog::AnyFile);
    return FirstChosen(dialog);
  }

  std::optional<QString> ChooseSaveFile(QWidget* parent, const QString& fileName,
                                        const QString& filter, const QString& title) override {
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(fileName);
    return FirstChosen(dialog);
  }
};

RealDialogs& Real() {
  // Built on the first call and kept until program exit.
  static RealDialogs dialogs;
  return dialogs;
}

// Not owned; null means the Qt dialogs are used.
DialogChooser* current = nullptr;

}  // namespace

DialogChooser& Dialogs() { return current != nullptr ? *current : Real(); }

// Returns the chooser it replaces so a caller can put it back; passing null goes back to the Qt
// dialogs.
DialogChooser* SetDialogChooser(DialogChooser* chooser) {
  DialogChooser* previous = current;
  current = chooser;
  return previous;
}

}  // namespace quorvane::ui
