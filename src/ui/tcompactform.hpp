#pragma once

#include "ui/mapfilesdialog.hpp"

class QLabel;
class QPushButton;

namespace quorvane::ui {

class CommandHistory;
class MessageSink;

// Tools -> "Compact statics...": rewrites a statics file to hold exactly the records its index
// points at. The map the index belongs to says how many entries the index must have; left empty,
// it is the one beside the index by its number. Runs as every command of the windows runs: with
// the backups the user's setting asks for, and undoable.
class TCompactForm : public MapFilesDialog {
  Q_OBJECT

 public:
  TCompactForm(QWidget* owner, MessageSink& messages, CommandHistory& commands);

 private:
  void CompactClick();

  CommandHistory& commands_;
  QPushButton* compact_;
  QLabel* summary_;
};

}  // namespace quorvane::ui
