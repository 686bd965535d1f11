#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace quorvane::ui {

// Tools -> "Verify files...": checks a map and, when both are given, its static index and
// statics, and lists what it finds, each with the block's index and its place (bx, by). Changes
// no file.
class TVerifyForm : public QDialog {
  Q_OBJECT

 public:
  explicit TVerifyForm(QWidget* owner);

 private:
  void VerifyClick();

  QLineEdit* map_;
  QLineEdit* staidx_;
  QLineEdit* statics_;
  QLineEdit* height_;
  QPushButton* verify_;
  QTreeWidget* findings_;
  QLabel* summary_;
};

}  // namespace quorvane::ui
