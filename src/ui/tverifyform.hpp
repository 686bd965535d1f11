#pragma once

#include <cstdint>

#include "ui/mapfilesdialog.hpp"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace quorvane {
enum class Severity;
}  // namespace quorvane

namespace quorvane::ui {

class MessageSink;

// Tools -> "Verify files...": checks a map and, when both are given, its static index and
// statics, and lists what it finds, each with the block's index and its place (bx, by). Changes
// no file.
class TVerifyForm : public MapFilesDialog {
  Q_OBJECT

 public:
  TVerifyForm(QWidget* owner, MessageSink& messages);

 private:
  void VerifyClick();
  static QString Kind(Severity severity);
  static QString Errors(std::uint64_t n);
  static QString Warnings(std::uint64_t n);
  static QString Notes(std::uint64_t n);

  QLineEdit* tileData_;  // empty for a tiledata.mul beside the map
  QPushButton* verify_;
  QTreeWidget* findings_;
  QLabel* summary_;
};

}  // namespace quorvane::ui
