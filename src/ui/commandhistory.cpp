/*
 * Runs each command with a fresh Backups collector, keeps the backups it made as the record to
 * undo, and restores them after asking the user. Run and Undo both call the after-change hook
 * however they end, a throw included, before passing any exception on.
 */
#include "ui/commandhistory.hpp"

#include <QString>

#include "ui/messagesink.hpp"

namespace quorvane::ui {

void CommandHistory::Run(const std::function<void(Backups*)>& command) {
  Backups backups;
  try {
    // With backups off the command gets null, so Made() stays empty and last_ keeps the earlier
    // record.
    command(keepBackups_ ? &backups : nullptr);
  } catch (...) {
    if (!backups.Made().empty()) last_ = RecordForUndo(backups.Made());
    Changed();
    throw;
  }
  if (!backups.Made().empty()) last_ = RecordForUndo(backups.Made());
  Changed();
}

void CommandHistory::Changed() const {
  if (afterChange_) afterChange_();
}

bool CommandHistory::Undo(QWidget* parent, MessageSink& messages) {
  if (last_.empty()) {
    messages.ShowMessage(parent, tr("There is no command to undo."));
    return false;
  }
  QString files;
  for (const UndoEntry& entry : last_)
    files += QStringLiteral("\n") + QString::fromStdString(entry.target);
  if (!messages.Ask(parent,
                    tr("Put back the files of the last command as they were before it?") + files)) {
    return false;
  }
  // The record is taken out before restoring, so a throw from UndoFromBackups still leaves nothing
  // to undo.
  const std::vector<UndoEntry> entries = std::move(last_);
  last_.clear();
  try {
    UndoFromBackups(entries);
  } catch (...) {
    Changed();
    throw;
  }
  Changed();
  return true;
}

}  // namespace quorvane::ui
