#pragma once

#include <QCoreApplication>
#include <functional>
#include <utility>
#include <vector>

#include "core/backups.hpp"
#include "core/undo.hpp"

class QWidget;

namespace quorvane::ui {

class MessageSink;

// The commands the windows run, so that the last one can be taken back (the main window keeps
// the one history and hands it to the windows it opens): each runs with the
// backups the user's setting asks for, and the backups it made are what Edit -> "Undo last
// command" puts back.
class CommandHistory {
  Q_DECLARE_TR_FUNCTIONS(CommandHistory)

 public:
  bool KeepsBackups() const { return keepBackups_; }
  void SetKeepBackups(bool keep) { keepBackups_ = keep; }

  // Runs a command, handing it the backups to keep (none when the user keeps none). One that
  // kept any backup becomes the command to undo, also when it failed
  // part way (what it changed can still be taken back); one that kept none leaves the one
  // before it, whose files undo still checks.
  void Run(const std::function<void(Backups*)>& command);

  bool CanUndo() const { return !last_.empty(); }

  // Called after every command and every undo that went ahead, however they ended, so that
  // what shows the files (the map preview) reads them again.
  void SetAfterChange(std::function<void()> afterChange) { afterChange_ = std::move(afterChange); }

  // Asks the user (through the given message sink), then puts the last command's backups back;
  // false when the user said no. Throws what UndoFromBackups throws (a file changed since: nothing
  // is put back). Once tried, the record goes: after a refusal the files have moved on from the
  // command, and after success the backups are back in place.
  bool Undo(QWidget* parent, MessageSink& messages);

 private:
  void Changed() const;

  bool keepBackups_ = true;
  std::vector<UndoEntry> last_;
  std::function<void()> afterChange_;
};

}  // namespace quorvane::ui
