#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QString;
class QPushButton;
class QShowEvent;

namespace quorvane::ui {

class CommandHistory;
class MessageSink;

// Tools -> "Compact statics...": rewrites a statics file to hold exactly the records its index
// points at. The map the index belongs to says how many entries the index must have; left empty,
// it is the one beside the index by its number. Runs as every command of the windows runs: with
// the backups the user's setting asks for, and undoable.
class TCompactForm : public QDialog {
  Q_OBJECT

 public:
  TCompactForm(QWidget* owner, MessageSink& messages, CommandHistory& commands);

  // The files to start from, as the main window holds them.
  void SetPaths(const QString& map, const QString& staidx, const QString& statics);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CompactClick();
  void MapBrowseClick();

  MessageSink& messages_;
  CommandHistory& commands_;
  QLineEdit* map_;
  QLineEdit* staidx_;
  QLineEdit* statics_;
  QLineEdit* height_;
  QPushButton* compact_;
  QLabel* summary_;
};

}  // namespace quorvane::ui
