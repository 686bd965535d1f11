#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QString;
class QPushButton;
class QShowEvent;
class QTreeWidget;

namespace quorvane::ui {

class MessageSink;

// Tools -> "Verify files...": checks a map and, when both are given, its static index and
// statics, and lists what it finds, each with the block's index and its place (bx, by). Changes
// no file.
class TVerifyForm : public QDialog {
  Q_OBJECT

 public:
  TVerifyForm(QWidget* owner, MessageSink& messages);

  // The files to start from, as the main window holds them.
  void SetPaths(const QString& map, const QString& staidx, const QString& statics);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void VerifyClick();
  void MapBrowseClick();

  MessageSink& messages_;
  QLineEdit* map_;
  QLineEdit* staidx_;
  QLineEdit* statics_;
  QLineEdit* height_;
  QLineEdit* tileData_;  // empty for a tiledata.mul beside the map
  QPushButton* verify_;
  QTreeWidget* findings_;
  QLabel* summary_;
};

}  // namespace quorvane::ui
