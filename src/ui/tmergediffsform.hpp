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

// Tools -> "Merge diff files...": writes the map and statics diff files of older clients into the
// main files. The diff folder left empty is the map's own; the number left empty comes from the
// map's name. Without the static index and the statics only the map diffs are merged. Runs as
// every command of the windows runs: with the backups the user's setting asks for, and undoable.
class TMergeDiffsForm : public QDialog {
  Q_OBJECT

 public:
  TMergeDiffsForm(QWidget* owner, MessageSink& messages, CommandHistory& commands);

  // The files to start from, as the main window holds them.
  void SetPaths(const QString& map, const QString& staidx, const QString& statics);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void MergeClick();
  void MapBrowseClick();
  void FolderBrowseClick();

  MessageSink& messages_;
  CommandHistory& commands_;
  QLineEdit* map_;
  QLineEdit* staidx_;
  QLineEdit* statics_;
  QLineEdit* folder_;
  QLineEdit* number_;
  QLineEdit* height_;
  QPushButton* merge_;
  QLabel* summary_;
};

}  // namespace quorvane::ui
